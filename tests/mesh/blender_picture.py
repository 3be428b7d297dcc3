# SPDX-License-Identifier: GPL-3.0-or-later
"""Run inside Blender (blender -b --factory-startup --python blender_picture.py -- MESH.ply OUT.png
[WIDTH HEIGHT SAMPLES]): imports a mesh as Blender's PLY importer reads it, shades it with its
vertex colours, and renders it with Cycles on the processor from a camera a little above and to
the right of the viewer's side (the mesh's +z), for the manual's picture of a mesh in a 3-D
program."""

import math
import sys

import bpy
from mathutils import Vector


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    mesh_path, out = args[0], args[1]
    width, height, samples = (int(a) for a in (args[2:5] if len(args) >= 5 else (960, 720, 48)))

    bpy.ops.object.select_all(action="SELECT")
    bpy.ops.object.delete()
    bpy.ops.import_mesh.ply(filepath=mesh_path)
    obj = [o for o in bpy.context.scene.objects if o.type == "MESH"][0]
    bpy.ops.object.shade_smooth()

    material = bpy.data.materials.new("vertex colours")
    material.use_nodes = True
    nodes = material.node_tree.nodes
    shader = nodes["Principled BSDF"]
    colours = nodes.new("ShaderNodeVertexColor")
    material.node_tree.links.new(colours.outputs["Color"], shader.inputs["Base Color"])
    shader.inputs["Roughness"].default_value = 0.45
    obj.data.materials.append(material)

    corners = [obj.matrix_world @ Vector(c) for c in obj.bound_box]
    centre = sum(corners, Vector()) / 8.0
    size = max((max(c[i] for c in corners) - min(c[i] for c in corners)) for i in range(3))

    bpy.ops.object.camera_add()
    camera = bpy.context.object
    camera.location = centre + Vector((0.5, 0.45, 2.4)) * size
    direction = centre - camera.location
    camera.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()
    camera.data.lens = 70
    bpy.context.scene.camera = camera

    bpy.ops.object.light_add(type="SUN", location=(0, 0, 0))
    sun = bpy.context.object
    sun.rotation_euler = (math.radians(-35), math.radians(25), 0)
    sun.data.energy = 3.0
    world = bpy.context.scene.world or bpy.data.worlds.new("world")
    bpy.context.scene.world = world
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.82, 0.84, 0.88, 1)
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.6

    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = samples
    scene.cycles.use_denoising = False
    scene.render.resolution_x = width
    scene.render.resolution_y = height
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGB"
    scene.render.image_settings.compression = 100
    scene.render.filepath = out
    bpy.ops.render.render(write_still=True)


main()
