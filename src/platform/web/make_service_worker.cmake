# Writes the page's service worker from its template: every file of the page named with the
# SHA-256 of its bytes, and the build's version drawn from them all.
# cmake -DPAGE_DIR=... -DTEMPLATE=.../sw.js.in -DOUTPUT=.../sw.js -DFILES="a;b;..." -P this
set(entries)
set(all)
foreach(name IN LISTS FILES)
  if(NOT EXISTS ${PAGE_DIR}/${name})
    message(FATAL_ERROR "the page has no ${name}")
  endif()
  file(SHA256 ${PAGE_DIR}/${name} digest)
  list(APPEND entries "\n  '${name}': '${digest}'")
  string(APPEND all "${name} ${digest}\n")
endforeach()
list(JOIN entries "," MOLVEK_PAGE_FILES)
set(MOLVEK_PAGE_FILES "{${MOLVEK_PAGE_FILES},\n}")
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 MOLVEK_PAGE_VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
