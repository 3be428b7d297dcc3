# SPDX-License-Identifier: GPL-3.0-or-later
"""Run inside Blender (blender -b --factory-startup --python blender_counts.py -- FILE...): imports
each mesh file with Blender's own importer and prints one line a file:
  FILE triangles VERTICES_AND_FACES manifold|not-manifold
counting the faces, the vertices, and whether every edge has exactly two faces (a closed
surface) and the normals agree across every edge."""

import sys

import bmesh
import bpy


def import_file(path):
    if path.endswith(".stl"):
        bpy.ops.import_mesh.stl(filepath=path)
    elif path.endswith(".ply"):
        bpy.ops.import_mesh.ply(filepath=path)
    elif path.endswith(".obj"):
        bpy.ops.wm.obj_import(filepath=path)
    else:
        raise SystemExit(f"no mesh ending: {path}")


def main():
    files = sys.argv[sys.argv.index("--") + 1:]
    for path in files:
        bpy.ops.object.select_all(action="SELECT")
        bpy.ops.object.delete()
        import_file(path)
        objects = [o for o in bpy.context.scene.objects if o.type == "MESH"]
        faces = sum(len(o.data.polygons) for o in objects)
        vertices = sum(len(o.data.vertices) for o in objects)
        closed = True
        for o in objects:
            mesh = bmesh.new()
            mesh.from_mesh(o.data)
            closed = closed and all(e.is_manifold and e.is_contiguous for e in mesh.edges)
            mesh.free()
        print(f"COUNTS {path} {faces} {vertices} {'manifold' if closed else 'not-manifold'}")


main()
