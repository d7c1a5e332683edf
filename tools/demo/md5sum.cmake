# cmake -DFILE=<package> -P md5sum.cmake: writes "<package>.md5sum.txt" as md5sum does
# ("<digest>  <file name>").
file(MD5 "${FILE}" digest)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.md5sum.txt" "${digest}  ${name}\n")
