# The third-party libraries of corvane.exe, from the folder that
# scripts/thirdparty-windows.sh builds (CORVANE_THIRDPARTY): the same
# targets and variables the native build takes from Debian's packages.
set(tp ${CORVANE_THIRDPARTY})
if(NOT EXISTS ${tp}/.complete)
    message(FATAL_ERROR "CORVANE_THIRDPARTY=${tp} holds no finished build of scripts/thirdparty-windows.sh")
endif()

function(corvane_static_import target library)
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${tp}/lib/${library}
                                               INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${tp}/include
                                               INTERFACE_INCLUDE_DIRECTORIES ${tp}/include)
endfunction()

corvane_static_import(PkgConfig::LIBDEFLATE libdeflate.a)
corvane_static_import(TinyGLTF::TinyGLTF libtinygltf.a)
corvane_static_import(corvane_tp_zlib libz.a)
corvane_static_import(corvane_tp_minizip libminizip.a)
set_target_properties(corvane_tp_minizip PROPERTIES INTERFACE_LINK_LIBRARIES corvane_tp_zlib)
corvane_static_import(assimp::assimp libassimp.a)
set_target_properties(assimp::assimp PROPERTIES INTERFACE_LINK_LIBRARIES corvane_tp_minizip)
corvane_static_import(Qhull::qhull_r libqhullstatic_r.a)
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${tp}/include
                                              INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${tp}/include)

set(SQUISH_LIBRARY ${tp}/lib/libsquish.a)
set(SQUISH_INCLUDE ${tp}/include)
set(STB_INCLUDE ${tp}/include)
set(TURBOJPEG_LIBRARY ${tp}/lib/libturbojpeg.a)
set(TURBOJPEG_INCLUDE ${tp}/include)
find_package(Threads REQUIRED)
