# Writes the page's service worker (sw.js) from its template: the template's
# line `const build = {...};` becomes this build's, in JSON: the files the
# worker keeps, and the name of its cache, made of the project's version and
# a hash of those files as this build made them, so that a new build brings a
# new cache and nothing of an older build is mixed with it.
#
#   cmake -DTEMPLATE=sw.js -DOUTPUT=site/sw.js -DSITE=site -DVERSION=1.0 -DKEPT=a,b,c -P make_sw.cmake
string(REPLACE "," ";" kept "${KEPT}")
set(hashes "")
set(names_json "")
foreach(name IN LISTS kept)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  if(names_json)
    string(APPEND names_json ", ")
  endif()
  string(APPEND names_json "\"${name}\"")
endforeach()
string(SHA256 build_hash "${hashes}")
string(SUBSTRING ${build_hash} 0 16 build_hash)
set(build_line "const build = { \"cacheName\": \"glyvanta-${VERSION}-${build_hash}\", \"kept\": [${names_json}] };")

file(READ ${TEMPLATE} template)
set(build_pattern "\nconst build = [^\n]*\n")
string(REGEX MATCHALL "\nconst build = " lines "${template}")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${TEMPLATE} must hold one line `const build = ...;`, not ${count}")
endif()
string(REGEX REPLACE "${build_pattern}" "\n${build_line}\n" worker "${template}")
file(WRITE ${OUTPUT} "${worker}")
