# Runs corvane on the generated sample and checks what it prints.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${SAMPLE} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sample generator failed")
endif()

function(expect_output)
    cmake_parse_arguments(E "" "RC;CONTAINS" "ARGS" ${ARGN})
    execute_process(COMMAND ${CORVANE} ${E_ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL E_RC)
        message(FATAL_ERROR "corvane ${E_ARGS}: exit ${rc}, expected ${E_RC}\n${out}${err}")
    endif()
    string(FIND "${out}${err}" "${E_CONTAINS}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "corvane ${E_ARGS}: output lacks '${E_CONTAINS}':\n${out}${err}")
    endif()
endfunction()

expect_output(ARGS hash abc Li_Elite RC 0 CONTAINS "0xEBB055C2\n")
expect_output(ARGS tree ${WORK}/corvane_sample.cmp RC 0 CONTAINS "0\t0\tF\t0\t0\t\\\n1\t0\tF\t0\t0\tVMeshLibrary\n")
expect_output(ARGS lods ${WORK}/corvane_sample.cmp RC 0 CONTAINS "corvane_sample_lod0.vms\t3\t4\t32\t25\ncorvane_sample_lod1.vms\t5\t3\t20\t17\n")
file(WRITE ${WORK}/not-utf.cmp "hello, this is not a container file at all")
expect_output(ARGS tree ${WORK}/not-utf.cmp RC 2 CONTAINS "not a UTF container")
expect_output(ARGS tree ${WORK}/missing.cmp RC 1 CONTAINS "EFOpenError - Could not open UTF File: '")
expect_output(ARGS frobnicate RC 2 CONTAINS "")

# corvane info: the importer's steps on the sample.
set(MODEL ${WORK}/corvane_sample.cmp)
set(LIBRARY ${WORK}/corvane_sample.mat)
expect_output(ARGS info ${MODEL} RC 0 CONTAINS
    "    corvane_sample_lod0.vms  (node 3)\n    corvane_sample_lod1.vms  (node 5)\nSelected: none\n")
expect_output(ARGS info ${MODEL} RC 0 CONTAINS "Steps: 1 enabled, 2 current, 3 disabled\n")
expect_output(ARGS info ${MODEL} --lod corvane_sample_lod0.vms --mat ${LIBRARY} RC 0 CONTAINS
    "    Wing: meshes 2+1, vertices 12+8, indices 42+36, offset 2.5 0 -1\n")
expect_output(ARGS info ${MODEL} --lod corvane_sample_lod0.vms --mat ${LIBRARY} RC 0 CONTAINS
    "    F2BCD19F  found    sample_hull  library ${LIBRARY}  texture sample_hull.tga\n")
expect_output(ARGS info ${MODEL} --lod corvane_sample_lod0.vms --mat ${LIBRARY} RC 0 CONTAINS
    "Status: 2/2 materials | 4 meshes | 32 triangles | 25 vertices\nSteps: 1 enabled, 2 enabled, 3 enabled\n")
expect_output(ARGS info ${MODEL} --lod-index 1 RC 0 CONTAINS
    "Status: 0/2 materials [yellow] | 3 meshes | 20 triangles | 17 vertices\nSteps: 1 enabled, 2 enabled, 3 current\n")

# Runs corvane info with --json and checks values by their JSON paths:
# CHECKS is a list of path=value pairs, a path being keys and indices
# joined by dots; booleans read ON and OFF.
function(expect_json)
    cmake_parse_arguments(E "" "RC" "ARGS;CHECKS" ${ARGN})
    execute_process(COMMAND ${CORVANE} info ${E_ARGS} --json RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL E_RC)
        message(FATAL_ERROR "corvane info ${E_ARGS} --json: exit ${rc}, expected ${E_RC}\n${out}${err}")
    endif()
    foreach(check IN LISTS E_CHECKS)
        string(FIND "${check}" "=" eq)
        string(SUBSTRING "${check}" 0 ${eq} path)
        math(EXPR from "${eq} + 1")
        string(SUBSTRING "${check}" ${from} -1 expected)
        string(REPLACE "." ";" keys "${path}")
        if(expected STREQUAL "null")
            string(JSON actual ERROR_VARIABLE problem TYPE "${out}" ${keys})
            string(TOLOWER "${actual}" actual)
        else()
            string(JSON actual ERROR_VARIABLE problem GET "${out}" ${keys})
        endif()
        if(problem OR NOT "${actual}" STREQUAL "${expected}")
            message(FATAL_ERROR "corvane info ${E_ARGS} --json: ${path} is '${actual}' ${problem}, expected '${expected}'\n${out}")
        endif()
    endforeach()
endfunction()

expect_json(ARGS ${MODEL} RC 0 CHECKS
    "lods.0.name=corvane_sample_lod0.vms" "lods.0.node=3" "lods.1.node=5" "selected=null"
    "meshes=0" "status.texts.0=0/0 materials" "status.colours.0=none"
    "steps.0=enabled" "steps.1=current" "steps.2=disabled")
expect_json(ARGS ${MODEL} --lod-index 0 --mat ${LIBRARY} RC 0 CHECKS
    "selected.name=corvane_sample_lod0.vms" "selected.node=3" "meshes=4" "triangles=32" "vertices=25"
    "groups.1.name=Wing" "groups.1.start_mesh=2" "groups.1.mesh_count=1" "groups.1.start_vertex=12"
    "groups.1.vertex_count=8" "groups.1.start_index=42" "groups.1.index_count=36"
    "groups.1.offset.0=2.5" "groups.1.offset.2=-1.0" "groups.2.offset.1=0.75"
    "materials.1.id=F2BCD19F" "materials.1.name=sample_hull" "materials.1.library=${LIBRARY}"
    "materials.1.texture=sample_hull.tga" "materials.1.found=ON"
    "status.texts.0=2/2 materials" "status.colours.0=none" "steps.2=enabled")
expect_json(ARGS ${MODEL} --lod corvane_sample_lod1.vms RC 0 CHECKS
    "materials.0.name=EC9879C8" "materials.0.library=" "materials.0.found=OFF"
    "status.colours.0=yellow" "steps.2=current")

# Failures: the dialog's message on standard error, the state still described.
file(WRITE ${WORK}/not-utf.cmp "hello, this is not a container file at all")
expect_output(ARGS info ${WORK}/not-utf.cmp RC 1 CONTAINS
    "EFOpenError - Could not open model:\nFile does not appear to be a Freelancer CMP model in UTF format.\n")
expect_json(ARGS ${WORK}/not-utf.cmp RC 1 CHECKS "selected=null" "steps.0=current" "steps.1=disabled")
expect_output(ARGS info ${LIBRARY} RC 1 CONTAINS
    "Exception - Could not open model:\nFreelancer UTF file contains no VMeshData nodes - no models present in file\n")
expect_output(ARGS info ${WORK}/missing.cmp RC 1 CONTAINS "no file at this path")
expect_output(ARGS info ${MODEL} --lod nonesuch.vms RC 2 CONTAINS "no level of detail of that name")
expect_output(ARGS info ${MODEL} --lod-index 2 RC 2 CONTAINS "the model has 2 levels of detail")
expect_output(ARGS info ${MODEL} --lod corvane_sample_lod0.vms --lod-index 0 RC 2 CONTAINS "excludes")
expect_output(ARGS info ${MODEL} --lod-index 0 --mat ${WORK}/not-utf.cmp --mat ${LIBRARY} RC 0 CONTAINS
    "not-utf.cmp: skipped, not a UTF container")
expect_output(ARGS info ${MODEL} --lod-index 0 --mat ${WORK}/not-utf.cmp --mat ${LIBRARY} RC 0 CONTAINS
    "Status: 2/2 materials")

# corvane import: the dialog's steps, then OK into the in-memory host model.
# Temporary files go to a folder of the test's own, which must end empty.
set(ENV{TMPDIR} ${WORK}/tmp)
file(MAKE_DIRECTORY ${WORK}/tmp)
expect_output(ARGS import ${MODEL} --lod-index 0 --mat ${LIBRARY} --dump ${WORK}/sample.dump RC 0 CONTAINS "")
file(READ ${WORK}/sample.dump got)
file(READ ${EXPECTED_DUMP} want)
if(NOT got STREQUAL want)
    message(FATAL_ERROR "corvane import: ${WORK}/sample.dump differs from ${EXPECTED_DUMP}")
endif()
expect_output(ARGS import ${MODEL} --lod-index 0 --mat ${LIBRARY} --dump - --dump-format json RC 0 CONTAINS
    "{\"frames\":{\"total\":30,\"current\":1},\"materials\":[{\"name\":\"sample_glass\"")
expect_output(ARGS import ${MODEL} --lod-index 0 --mat ${LIBRARY} --extract ${WORK}/tex --format bmp --keep-source
    RC 0 CONTAINS "sample_hull: ${WORK}/tex/sample_hull.BMP")
foreach(name sample_hull.BMP sample_hull.DDS sample_glass.BMP sample_glass.TGA)
    if(NOT EXISTS ${WORK}/tex/${name})
        message(FATAL_ERROR "corvane import --extract: ${WORK}/tex/${name} was not written")
    endif()
endforeach()
file(GLOB left ${WORK}/tmp/*)
if(left)
    message(FATAL_ERROR "corvane import left temporary files: ${left}")
endif()
expect_output(ARGS import ${MODEL} RC 0 CONTAINS "choose one with --block or --block-index")
expect_output(ARGS import ${WORK}/not-utf.cmp RC 1 CONTAINS "File does not appear to be a Freelancer CMP model")
expect_output(ARGS import ${MODEL} --scale 100,100 RC 2 CONTAINS "give three percentages")
expect_output(ARGS import ${MODEL} --format jpg RC 2 CONTAINS "requires --extract")

# One mesh block is chosen by the same names in every command: --block and
# --block-index, with --lod and --lod-index as their aliases.
foreach(command info import)
    expect_output(ARGS ${command} --help RC 0 CONTAINS "--block,--lod")
    expect_output(ARGS ${command} --help RC 0 CONTAINS "--block-index,--lod-index")
endforeach()
expect_output(ARGS info ${MODEL} --block-index 1 RC 0 CONTAINS "Status: 0/2 materials [yellow] | 3 meshes")
expect_output(ARGS info ${MODEL} --block corvane_sample_lod1.vms RC 0 CONTAINS "Status: 0/2 materials [yellow] | 3 meshes")
expect_output(ARGS info ${MODEL} --block corvane_sample_lod0.vms --lod-index 0 RC 2 CONTAINS "excludes")
expect_output(ARGS info ${MODEL} --block-index 5 RC 2 CONTAINS "--block-index 5: the model has 2 levels of detail")
# The same block, however it is named, gives the same file; level 0 another.
function(convert_to_obj folder)
    file(REMOVE_RECURSE ${WORK}/${folder})
    expect_output(ARGS convert ${MODEL} -o ${WORK}/${folder} --format obj --textures none ${ARGN} RC 0 CONTAINS
        "converted 1 of 1 model")
endfunction()
convert_to_obj(level0)
file(READ ${WORK}/level0/corvane_sample.obj level0)
set(first "")
foreach(choice "--block;corvane_sample_lod1.vms" "--lod;corvane_sample_lod1.vms" "--block-index;1" "--lod-index;1")
    convert_to_obj(choice ${choice})
    file(READ ${WORK}/choice/corvane_sample.obj obj)
    if(obj STREQUAL level0)
        message(FATAL_ERROR "convert ${choice} wrote level 0")
    endif()
    if(first STREQUAL "")
        set(first "${obj}")
    elseif(NOT obj STREQUAL first)
        message(FATAL_ERROR "convert ${choice} wrote another file than --block corvane_sample_lod1.vms")
    endif()
endforeach()
foreach(command convert preview)
    expect_output(ARGS ${command} --help RC 0 CONTAINS "--block,--lod")
    expect_output(ARGS ${command} --help RC 0 CONTAINS "--block-index,--lod-index")
endforeach()

# Values from a fixed list: listed in the help; anything else is wrong usage
# (convert's refusals are in the convert tests).
expect_output(ARGS convert --help RC 0 CONTAINS "{glb,gltf,obj,dae}")
expect_output(ARGS convert --help RC 0 CONTAINS "{png,jpg,tga,bmp,none}")
expect_output(ARGS convert --help RC 0 CONTAINS "{tree,flat,plugin}")
expect_output(ARGS convert --help RC 0 CONTAINS "short for --placement flat")
expect_output(ARGS import --help RC 0 CONTAINS "{tga,jpg,bmp}")
expect_output(ARGS import --help RC 0 CONTAINS "{text,json}")
expect_output(ARGS import ${MODEL} --extract ${WORK}/bad --format png RC 2 CONTAINS "png not in {tga,jpg,bmp}")
expect_output(ARGS import ${MODEL} --dump - --dump-format xml RC 2 CONTAINS "xml not in {text,json}")
