# Writes the page's service worker from its template: every file of the page named with the
# SHA-256 of its bytes (a packed file, name.gz, also with that of the file it holds when
# UNPACKED_DIR has it as name), and the build's version drawn from them all.
# cmake -DPAGE_DIR=... -DTEMPLATE=.../sw.js.in -DOUTPUT=.../sw.js -DFILES="a;b;..."
#       [-DUNPACKED_DIR=...] -P this
set(entries)
set(all)
foreach(name IN LISTS FILES)
  if(NOT EXISTS ${PAGE_DIR}/${name})
    message(FATAL_ERROR "the page has no ${name}")
  endif()
  file(SHA256 ${PAGE_DIR}/${name} digest)
  set(digests "'${digest}'")
  string(REGEX REPLACE "\\.gz$" "" unpacked ${name})
  if(DEFINED UNPACKED_DIR AND NOT unpacked STREQUAL name)
    if(NOT EXISTS ${UNPACKED_DIR}/${unpacked})
      message(FATAL_ERROR "${UNPACKED_DIR} has no ${unpacked}, the file ${name} holds")
    endif()
    file(SHA256 ${UNPACKED_DIR}/${unpacked} unpacked_digest)
    string(APPEND digests ", '${unpacked_digest}'")
  endif()
  list(APPEND entries "\n  '${name}': [${digests}]")
  string(APPEND all "${name} ${digests}\n")
endforeach()
list(JOIN entries "," MOLVEK_PAGE_FILES)
set(MOLVEK_PAGE_FILES "{${MOLVEK_PAGE_FILES},\n}")
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 MOLVEK_PAGE_VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
