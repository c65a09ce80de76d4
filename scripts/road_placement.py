# The RoadPlacement component that the scene scripts put on checkpoints, gates, enemies and
# props: `distance` metres along the road, `offset` to its right, `height` above the surface,
# turned by `yaw` degrees. Fields at their defaults are left out, so the scenes stay short.
# `decimals` is the rounding of the distance each script has always written (2 for the first
# mode's levels, 1 for the others): keep it, or the shipped scenes change.


def placement(road_id, distance, offset=0.0, height=0.0, yaw=0.0, *, decimals):
    fields = {"road": f"#{road_id}:Road", "distance": round(distance, decimals)}
    if offset:
        fields["offset"] = offset
    if height:
        fields["height"] = height
    if yaw:
        fields["yaw"] = yaw
    return {"type": "RoadPlacement", "fields": fields}
