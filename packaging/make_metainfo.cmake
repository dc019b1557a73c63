# Writes the AppStream metainfo: the template with the id, the screenshot's
# address and the releases of the change log filled in.
#   cmake -DTEMPLATE=metainfo.xml.in -DCHANGE_LOG=CHANGELOG.md -DRELEASES_AWK=metainfo_releases.awk
#         -DAPP_ID=... -DSCREENSHOT_URL=... -DOUTPUT=ID.metainfo.xml -P make_metainfo.cmake
find_program(awk awk REQUIRED)
execute_process(COMMAND ${awk} -f ${RELEASES_AWK} ${CHANGE_LOG}
  OUTPUT_VARIABLE GLYVANTA_RELEASES ERROR_VARIABLE failure RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "No releases from ${CHANGE_LOG}: ${failure}")
endif()
string(REGEX REPLACE "\n$" "" GLYVANTA_RELEASES "${GLYVANTA_RELEASES}")
set(GLYVANTA_APP_ID ${APP_ID})
set(GLYVANTA_SCREENSHOT_URL ${SCREENSHOT_URL})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
