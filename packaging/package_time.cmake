# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): every member of
# the package, and the package's own members, carry the time
# scripts/source-date-epoch.sh gives (SOURCE_DATE_EPOCH, else the last
# commit's), never the time of packing, so that one commit makes one .deb.
execute_process(
  COMMAND sh ${CPACK_GLYVANTA_SOURCE_DIR}/scripts/source-date-epoch.sh ${CPACK_GLYVANTA_SOURCE_DIR}
  OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE source_date_error
  RESULT_VARIABLE source_date_status)
if(NOT source_date_status EQUAL 0)
  message(FATAL_ERROR "No time for the package's members: ${source_date_error}")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${source_date})
