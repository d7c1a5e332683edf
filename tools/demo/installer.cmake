# cmake -DSOURCE=<script> -DTARGET=<file> -P installer.cmake: copies the script to the file
# with the execute bits, as a program of the payload needs them.
get_filename_component(folder "${TARGET}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${SOURCE}" "${TARGET}")
file(CHMOD "${TARGET}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
