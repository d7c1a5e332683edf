# cmake -DWIXL=<wixl> -DSOURCE_DIR=<tools/demo> -DSTAGE=<folder> -DOUTPUT=<package.msi>
#       -DPRODUCT_NAME=... -DPRODUCT_CODE=... -DUPGRADE_CODE=... -DCOMPONENT_GUID=... -DVERSION=...
#       [-DPROGRAMS=a.exe,Folder/b.exe] [-DSYSTEM_PROGRAMS=Quorvane/SystemMenu/c.exe]
#       [-DREGISTRY=key>name>value,...] -DDATA_KB=<kilobytes of lesson data>
#       -DLESSON_DATA=<corrimand-lessondata> -P makepackage.cmake
#
# Builds one product package of the demo with its files: the programs (program.sh.in under
# each name, below the install folder; SYSTEM_PROGRAMS below the common program files),
# a desktop shortcut to the first program, an icon, a help page, lesson data (pseudo-random
# bytes that no compression shrinks, so that the package is about as large as what it lays,
# as the suite's real packages are; spread over four files so that the installation's
# progress moves file by file) and registry values (HKLM, the 32-bit view; a value may be
# formatted: [INSTALLDIR], [#P0] for the first program's path). Its Upgrade table replaces
# every older version.
foreach(required WIXL SOURCE_DIR STAGE OUTPUT PRODUCT_NAME PRODUCT_CODE UPGRADE_CODE COMPONENT_GUID VERSION DATA_KB
        LESSON_DATA)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "makepackage.cmake: ${required} is missing")
    endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${SOURCE_DIR}/product.ico" DESTINATION "${STAGE}")
file(READ "${SOURCE_DIR}/appendline.sh" APPEND_LINE)
configure_file("${SOURCE_DIR}/program.sh.in" "${STAGE}/program.sh" @ONLY)
configure_file("${SOURCE_DIR}/help.html.in" "${STAGE}/help.html" @ONLY)

# Lesson data: DATA_KB kilobytes in four files, drawn from the product's name and version
# so that every package, and every version of one, lays bytes of its own.
math(EXPR perFile "${DATA_KB} * 1024 / 4")
foreach(index RANGE 1 4)
    execute_process(COMMAND "${LESSON_DATA}" "${PRODUCT_NAME} ${VERSION} lessons-${index}" ${perFile}
                            "${STAGE}/lessons-${index}.dat"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "corrimand-lessondata failed (${result}) on ${STAGE}/lessons-${index}.dat")
    endif()
endforeach()

function(escape_xml text outVar)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${outVar} "${text}" PARENT_SCOPE)
endfunction()

# One nested Directory chain per program, ending in its component.
function(program_xml path id outVar)
    string(REPLACE "/" ";" parts "${path}")
    list(POP_BACK parts fileName)
    set(open "")
    set(close "")
    set(level 0)
    foreach(part IN LISTS parts)
        escape_xml("${part}" part)
        string(APPEND open "<Directory Id=\"${id}_${level}\" Name=\"${part}\">")
        string(PREPEND close "</Directory>")
        math(EXPR level "${level} + 1")
    endforeach()
    escape_xml("${fileName}" fileName)
    set(${outVar} "${open}<Component Id=\"${id}\" Guid=\"*\"><File Id=\"${id}\" Name=\"${fileName}\" Source=\"program.sh\" KeyPath=\"yes\"/></Component>${close}\n" PARENT_SCOPE)
endfunction()

escape_xml("${PRODUCT_NAME}" name)
set(programs "")
set(refs "")
set(shortcut "")
if(PROGRAMS)
    string(REPLACE "," ";" programList "${PROGRAMS}")
    set(index 0)
    foreach(program IN LISTS programList)
        program_xml("${program}" "P${index}" xml)
        string(APPEND programs "${xml}")
        string(APPEND refs "<ComponentRef Id=\"P${index}\"/>")
        math(EXPR index "${index} + 1")
    endforeach()
    set(shortcut "<Shortcut Id=\"DesktopShortcut\" Directory=\"DesktopFolder\" Name=\"${name}\" Target=\"[#P0]\" WorkingDirectory=\"INSTALLDIR\"/>")
endif()
set(systemPrograms "")
if(SYSTEM_PROGRAMS)
    string(REPLACE "," ";" programList "${SYSTEM_PROGRAMS}")
    set(index 0)
    foreach(program IN LISTS programList)
        program_xml("${program}" "S${index}" xml)
        string(APPEND systemPrograms "${xml}")
        string(APPEND refs "<ComponentRef Id=\"S${index}\"/>")
        math(EXPR index "${index} + 1")
    endforeach()
endif()
set(values "")
if(REGISTRY)
    string(REPLACE "," ";" rows "${REGISTRY}")
    foreach(row IN LISTS rows)
        string(REPLACE ">" ";" fields "${row}")
        list(GET fields 0 key)
        list(GET fields 1 valueName)
        list(GET fields 2 value)
        escape_xml("${key}" key)
        escape_xml("${valueName}" valueName)
        escape_xml("${value}" value)
        string(APPEND values "<RegistryValue Root=\"HKLM\" Key=\"${key}\" Name=\"${valueName}\" Value=\"${value}\" Type=\"string\"/>\n")
    endforeach()
endif()

file(WRITE "${STAGE}/package.wxs" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"${PRODUCT_CODE}\" UpgradeCode=\"${UPGRADE_CODE}\" Version=\"${VERSION}\"
           Name=\"${name}\" Manufacturer=\"Quorvane\" Language=\"1033\">
    <Package InstallerVersion=\"200\" Compressed=\"yes\" Comments=\"Demo package\"/>
    <Media Id=\"1\" Cabinet=\"product.cab\" EmbedCab=\"yes\"/>
    <Upgrade Id=\"${UPGRADE_CODE}\">
      <UpgradeVersion Minimum=\"0.0.0\" IncludeMinimum=\"yes\" Maximum=\"${VERSION}\" IncludeMaximum=\"no\"
                      Property=\"OLDERVERSIONFOUND\"/>
    </Upgrade>
    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
      <Directory Id=\"DesktopFolder\"/>
      <Directory Id=\"CommonFilesFolder\">
${systemPrograms}      </Directory>
      <Directory Id=\"ProgramFilesFolder\">
        <Directory Id=\"MakerFolder\" Name=\"Quorvane\">
          <Directory Id=\"INSTALLDIR\" Name=\"${name}\">
            <Component Id=\"MainComponent\" Guid=\"${COMPONENT_GUID}\">
              <File Id=\"Help\" Name=\"${name} Help.html\" Source=\"help.html\" KeyPath=\"yes\"/>
              <File Id=\"Icon\" Name=\"${name}.ico\" Source=\"product.ico\"/>
${values}              ${shortcut}
            </Component>
            <Directory Id=\"DataFolder\" Name=\"Lessons\">
              <Component Id=\"LessonData\" Guid=\"*\">
                <File Id=\"Lessons1\" Name=\"${name} lessons-1.dat\" Source=\"lessons-1.dat\" KeyPath=\"yes\"/>
                <File Id=\"Lessons2\" Name=\"${name} lessons-2.dat\" Source=\"lessons-2.dat\"/>
                <File Id=\"Lessons3\" Name=\"${name} lessons-3.dat\" Source=\"lessons-3.dat\"/>
                <File Id=\"Lessons4\" Name=\"${name} lessons-4.dat\" Source=\"lessons-4.dat\"/>
              </Component>
            </Directory>
${programs}          </Directory>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id=\"Main\" Level=\"1\">
      <ComponentRef Id=\"MainComponent\"/>
      <ComponentRef Id=\"LessonData\"/>
      ${refs}
    </Feature>
  </Product>
</Wix>
")

get_filename_component(outputFolder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${outputFolder}")
execute_process(COMMAND "${WIXL}" -o "${OUTPUT}" package.wxs
                WORKING_DIRECTORY "${STAGE}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wixl failed (${result}) on ${STAGE}/package.wxs")
endif()
