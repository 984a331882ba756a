/*
 * Turns the counts of a mesh data model into the status bar's texts and warning colours, computed
 * afresh on each call with no state kept.
 */
#include "import/status.h"

namespace corvane {
namespace {

PanelColour RedAbove(int32_t count, int32_t limit)
{
    // The limit itself still passes: 128 meshes show no colour, 129 show red.
    return count > limit ? PanelColour::Red : PanelColour::None;
}

} // namespace

StatusPanels DescribeStatus(const TVMesh& mesh)
{
    const int32_t materials = mesh.Materials.Count();
    const int32_t found = mesh.Materials.FoundCount();
    StatusPanels panels;
    panels.texts = {std::to_string(found) + "/" + std::to_string(materials) + " materials",
                    std::to_string(mesh.Meshes.Count()) + " meshes",
                    std::to_string(mesh.Triangles.Count()) + " triangles",
                    std::to_string(mesh.Vertices.Count()) + " vertices"};
    // Red is tested first, so 130 materials with 100 found show red, not yellow. With no
    // materials, 0 found is not below 0 and the panel stays plain.
    panels.colours = {materials > kMaterialLimit ? PanelColour::Red
                          : found < materials    ? PanelColour::Yellow
                                                 : PanelColour::None,
                      RedAbove(mesh.Meshes.Count(), kMeshLimit), RedAbove(mesh.Triangles.Count(), kTriangleLimit),
                      RedAbove(mesh.Vertices.Count(), kVertexLimit)};
    return panels;
}

} // namespace corvane
