# cmake -DSOURCE=<script.in> -DTARGET=<file> -P installer.cmake: writes the script to the
# file, with the demo's shared shell functions (appendline.sh beside it) put in, and with the
# execute bits, as a program of the payload needs them.
get_filename_component(folder "${TARGET}" DIRECTORY)
get_filename_component(sourceFolder "${SOURCE}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(READ "${sourceFolder}/appendline.sh" APPEND_LINE)
configure_file("${SOURCE}" "${TARGET}" @ONLY)
file(CHMOD "${TARGET}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
