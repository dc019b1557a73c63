# Writes the page's service worker (sw.js) from its template: the files it
# keeps, and the name of its cache, made of the project's version and a hash
# of those files as this build made them, so that a new build brings a new
# cache and nothing of an older build is mixed with it.
#
#   cmake -DTEMPLATE=sw.js -DOUTPUT=site/sw.js -DSITE=site -DVERSION=1.0 -DKEPT=a,b,c -P make_sw.cmake
string(REPLACE "," ";" kept "${KEPT}")
set(hashes "")
set(files_list "")
foreach(name IN LISTS kept)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND files_list "  '${name}',\n")
endforeach()
string(SHA256 build_hash "${hashes}")
string(SUBSTRING ${build_hash} 0 16 build_hash)
set(GLYVANTA_CACHE_NAME "glyvanta-${VERSION}-${build_hash}")
set(GLYVANTA_KEPT_FILES "${files_list}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
