# The Windows plug-in msCorvane.dll, the stand-ins the tests load in place of
# the host's model library and DevIL, the stand-in host program and the
# Windows tests. Included from the top-level CMakeLists.txt for mingw builds.

set(CORVANE_GENERATED ${CMAKE_BINARY_DIR}/generated)
string(REPLACE "windres" "dlltool" CORVANE_DLLTOOL "${CMAKE_RC_COMPILER}")

# The name-hash table, generated from its rule as a resource script.
add_custom_command(OUTPUT ${CORVANE_GENERATED}/crctable.rc
    COMMAND ${CMAKE_COMMAND} -DOUT=${CORVANE_GENERATED}/crctable.rc -P ${CMAKE_SOURCE_DIR}/cmake/crctable.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/crctable.cmake
    COMMENT "Generating the CRCTABLE resource")

# The host's model library is imported by name through an import library
# made from the project's own definition file.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/libmsModelLib_imports.a
    COMMAND ${CORVANE_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/src/host/msModelLib.def
            -l ${CMAKE_BINARY_DIR}/libmsModelLib_imports.a
    DEPENDS ${CMAKE_SOURCE_DIR}/src/host/msModelLib.def
    COMMENT "Making the msModelLib.dll import library")
add_custom_target(msModelLib_import_library DEPENDS ${CMAKE_BINARY_DIR}/libmsModelLib_imports.a)
add_library(msModelLib_imports INTERFACE)
target_link_libraries(msModelLib_imports INTERFACE ${CMAKE_BINARY_DIR}/libmsModelLib_imports.a)
add_dependencies(msModelLib_imports msModelLib_import_library)

# The plug-in's code, one library per layer, each linking only what lies
# below it: the Windows bindings of the host model library and of the image
# services; the application frame (module, help, error display) that the
# dialog and the plug-in share; the dialog; the plug-in entry.
add_library(corvane_win_bindings STATIC
    src/host/host_library.cpp
    src/image/windows_services.cpp
    src/image/windows_files.cpp
)
target_link_libraries(corvane_win_bindings PUBLIC corvane_core msModelLib_imports gdiplus)
target_compile_definitions(corvane_win_bindings PUBLIC NOMINMAX)

add_library(corvane_app STATIC src/app/application.cpp)
target_link_libraries(corvane_app PUBLIC corvane_frame corvane_core user32)
target_compile_definitions(corvane_app PUBLIC NOMINMAX)

add_library(corvane_dialog STATIC
    src/dialog/corvane.cpp
    src/dialog/controls.cpp
    src/dialog/drawing.cpp
    src/dialog/shell.cpp
)
target_link_libraries(corvane_dialog PUBLIC corvane_app corvane_win_bindings corvane_core
    comctl32 comdlg32 shell32 shlwapi ole32 gdi32 user32 advapi32)

# Nothing includes a layer above its own: checked at every build.
add_custom_target(windows_layers ALL
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/windows_layers.cmake
    COMMENT "Checking that no include runs up the Windows layers")
add_dependencies(corvane_app windows_layers)

add_library(corvane_plugin STATIC
    src/plugin/crc_resource.cpp
    src/plugin/execute.cpp
)
target_link_libraries(corvane_plugin PUBLIC corvane_dialog corvane_app corvane_core)

add_library(msCorvane SHARED src/plugin/plugin.cpp resources/corvane.rc)
set_target_properties(msCorvane PROPERTIES PREFIX "")
target_include_directories(msCorvane PRIVATE ${CORVANE_GENERATED} ${CMAKE_SOURCE_DIR}/resources)
set_source_files_properties(resources/corvane.rc PROPERTIES OBJECT_DEPENDS
    "${CORVANE_GENERATED}/crctable.rc;${CMAKE_SOURCE_DIR}/resources/cross.bmp;${CMAKE_SOURCE_DIR}/resources/tick.bmp;${CMAKE_SOURCE_DIR}/resources/help.bmp")
target_link_libraries(msCorvane PRIVATE corvane_plugin)

# Stand-ins: the host's model library over the in-memory model, and DevIL
# (kept in a folder of its own, so only a test that puts it beside the
# plug-in finds it).
add_library(msModelLib SHARED tests/windows/standin_msmodellib.cpp)
set_target_properties(msModelLib PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
target_link_libraries(msModelLib PRIVATE corvane_core corvane_memory_model)

add_library(DevIL SHARED tests/windows/standin_devil.cpp)
set_target_properties(DevIL PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
target_link_options(DevIL PRIVATE -Wl,--kill-at)

# The stand-in host: loads msCorvane.dll as the host does and writes the
# model it built.
add_executable(corvane-host tests/windows/corvane_host.cpp tests/windows/plugin_host.cpp)
target_include_directories(corvane-host PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(corvane-host PRIVATE msModelLib ole32)
add_dependencies(corvane-host msCorvane)

# ---- tests ------------------------------------------------------------------
add_executable(win_smoke tests/windows/win_smoke.cpp)
target_link_libraries(win_smoke PRIVATE corvane_testsupport)
add_test(NAME win_smoke COMMAND win_smoke)

add_executable(corvane_win_tests
    tests/support/test_main.cpp
    tests/windows/crc_resource_test.cpp
    tests/windows/execute_test.cpp
    tests/windows/services_test.cpp
    tests/windows/shell_test.cpp
    tests/windows/dialog_driver.cpp
    tests/windows/plugin_host.cpp
)
target_link_libraries(corvane_win_tests PRIVATE corvane_plugin corvane_testsupport ${CORVANE_GTEST})
add_dependencies(corvane_win_tests msCorvane DevIL)
add_test(NAME windows_units COMMAND corvane_win_tests)

add_executable(corvane_dialog_tests
    tests/windows/dialog_tests.cpp
    tests/windows/dialog_driver.cpp
    tests/windows/plugin_host.cpp
)
target_include_directories(corvane_dialog_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(corvane_dialog_tests PRIVATE corvane_win_bindings corvane_testsupport msModelLib
    comctl32 shell32 ole32 gdi32 user32 advapi32)
add_dependencies(corvane_dialog_tests msCorvane DevIL)
foreach(group frame steps import errors)
    add_test(NAME dialog_${group} COMMAND corvane_dialog_tests ${group})
    set_tests_properties(dialog_${group} PROPERTIES RUN_SERIAL TRUE)
endforeach()

# corvane.exe (built where its third-party libraries are given) against the
# native corvane, whose build sits beside this one, on the real game files.
if(TARGET corvane)
    add_test(NAME corvane_exe_cli
        COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/corvane_exe_test.sh $<TARGET_FILE:corvane>
                ${CMAKE_SOURCE_DIR}/build/native/corvane ${CORVANE_REALDATA} ${CMAKE_BINARY_DIR}/corvane-exe-test)
    set_tests_properties(corvane_exe_cli PROPERTIES LABELS realdata SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
