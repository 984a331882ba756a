# Imports a glTF scene into Blender and exports it again with Blender's
# glTF exporter, its default settings apart from what is asked for.
# Run by scripts/blender_roundtrip.sh:
#   blender -b --factory-startup --python blender_roundtrip.py -- IN.glb OUT.glb [extras]
# "extras" ticks the exporter's "Custom Properties", which carry the
# conventions `corvane build` reads (joints, hardpoint axes, material types).
import sys

import numpy

# Blender 3.4's glTF importer still uses numpy.bool, which numpy 1.24 dropped.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

import bpy  # noqa: E402

args = sys.argv[sys.argv.index("--") + 1:]
source, target = args[0], args[1]
extras = len(args) > 2 and args[2] == "extras"

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=source)
bpy.ops.export_scene.gltf(filepath=target, export_format="GLB", export_extras=extras)
