// SDL key events into BIOS key words: keys without characters from the key event, typed
// characters from the text input with the US scan code of their letter, the keypad with and
// without Num Lock, Ctrl and Alt combinations, and the break keys.
#include "hosts/window/sdl_keys.h"

#include <gtest/gtest.h>

namespace molvek {
namespace {

using Outcome = SdlKeyTranslator::Outcome;

TEST(SdlKeys, KeysWithoutCharactersAndCombinations) {
  struct Case {
    const char* name;
    SDL_Scancode scancode;
    // The scancode is the key's place and the keycode its meaning. On the German keyboard the key
    // in the place of Z means y, and the expected 15h is that of Y: letters go by the keycode.
    SDL_Keycode sym;
    uint16_t mod;
    Outcome outcome;
    // Character first, then scan code. The character is 0 for keys that have none and for Alt
    // combinations; Ctrl with a letter gives the letter's low five bits, so N, 4Eh, becomes 0Eh.
    KeyWord key;
  };
  const Case cases[] = {
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, Outcome::kKey, {0x1B, 0x01}},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, Outcome::kKey, {0x0D, 0x1C}},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, Outcome::kKey, {0x0D, 0x1C}},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, Outcome::kKey, {0x08, 0x0E}},
      {"Ctrl+Backspace",
       SDL_SCANCODE_BACKSPACE,
       SDLK_BACKSPACE,
       KMOD_LCTRL,
       Outcome::kKey,
       {0x7F, 0x0E}},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, Outcome::kKey, {0x00, 0x0F}},
      {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, Outcome::kKey, {0x00, 0x48}},
      {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NUM, Outcome::kKey, {0x00, 0x4F}},
      {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, Outcome::kKey, {0x00, 0x53}},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, Outcome::kKey, {0x00, 0x3B}},
      {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, Outcome::kKey, {0x00, 0x48}},
      {"keypad 2, Num Lock on and Shift",
       SDL_SCANCODE_KP_2,
       SDLK_KP_2,
       KMOD_NUM | KMOD_RSHIFT,
       Outcome::kKey,
       {0x00, 0x50}},
      {"Alt+Y", SDL_SCANCODE_Y, SDLK_y, KMOD_LALT, Outcome::kKey, {0x00, 0x15}},
      {"Alt+Y on a German keyboard",
       SDL_SCANCODE_Z,
       SDLK_y,
       KMOD_LALT,
       Outcome::kKey,
       {0x00, 0x15}},
      {"Ctrl+N", SDL_SCANCODE_N, SDLK_n, KMOD_RCTRL, Outcome::kKey, {0x0E, 0x31}},
      {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, Outcome::kKey, {0x03, 0x2E}},
      {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, Outcome::kBreak, {}},
      {"a letter waits for its text", SDL_SCANCODE_A, SDLK_a, 0, Outcome::kNothing, {}},
      {"AltGr waits for its text", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, Outcome::kNothing, {}},
      {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, Outcome::kNothing, {}},
      {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0, Outcome::kNothing, {}},
  };
  for (const Case& c : cases) {
    // A new translator for each case, because a keypad key can leave a scan code behind for the
    // text that follows.
    SdlKeyTranslator translator;
    const SdlKeyTranslator::Result result = translator.KeyDown(c.scancode, c.sym, c.mod);
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    // The key word counts only when the outcome is a key; for a break or nothing it is not looked
    // at.
    if (c.outcome == Outcome::kKey) {
      EXPECT_EQ(result.key, c.key)
          << c.name << ": " << int{result.key.character} << " " << int{result.key.scan};
    }
  }
}

TEST(SdlKeys, TypedTextTakesTheScanCodeOfItsUsKey) {
  // No key event comes first here, so the scan code must be found from the character alone.
  SdlKeyTranslator translator;
  EXPECT_EQ(translator.Text("y"), (std::vector<KeyWord>{{'y', 0x15}}));
  EXPECT_EQ(translator.Text("N"), (std::vector<KeyWord>{{'N', 0x31}}));
  // The at sign is Shift+2 on a US keyboard and takes the 2 key's code, 03h. One text may hold
  // several characters, and each gives its own key word in order.
  EXPECT_EQ(translator.Text("@ "), (std::vector<KeyWord>{{'@', 0x03}, {' ', 0x39}}));
  // Characters the program cannot take are not typed at all.
  EXPECT_TRUE(translator.Text("\xC3\xA9").empty());  // e acute
  // The euro sign's three bytes are dropped as one character and its neighbours kept. The literal
  // is split because b is a hex digit and would otherwise be read as part of the last escape.
  EXPECT_EQ(translator.Text("a\xE2\x82\xAC"
                            "b"),
            (std::vector<KeyWord>{{'a', 0x1E}, {'b', 0x30}}));
}

TEST(SdlKeys, KeypadDigitsWithNumLockKeepTheKeypadsScanCode) {
  SdlKeyTranslator translator;
  // The key event gives no key yet but is remembered: the 48h expected for the next text can come
  // only from here.
  EXPECT_EQ(translator.KeyDown(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM).outcome, Outcome::kNothing);
  EXPECT_EQ(translator.Text("8"), (std::vector<KeyWord>{{'8', 0x48}}));
  // The keypad's scan code is for its own text only.
  EXPECT_EQ(translator.Text("8"), (std::vector<KeyWord>{{'8', 0x09}}));
  // Minus types a character with Num Lock off as well, so it too waits for its text and lends it
  // the keypad's 4Ah.
  translator.KeyDown(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0);
  EXPECT_EQ(translator.Text("-"), (std::vector<KeyWord>{{'-', 0x4A}}));
}

TEST(SdlKeys, ShiftFlagsFollowTheBiosBits) {
  EXPECT_EQ(ShiftFlagsFor(0), 0);
  EXPECT_EQ(ShiftFlagsFor(KMOD_NUM), 0x20);
  // Right Shift is bit 0 and left Shift bit 1, so both together give 03h.
  EXPECT_EQ(ShiftFlagsFor(KMOD_LSHIFT | KMOD_RSHIFT), 0x03);
  // Ctrl is 04h, Alt 08h and Caps Lock 40h; the flags add up independently of each other.
  EXPECT_EQ(ShiftFlagsFor(KMOD_RCTRL | KMOD_LALT | KMOD_CAPS), 0x04 | 0x08 | 0x40);
}

}  // namespace
}  // namespace molvek
