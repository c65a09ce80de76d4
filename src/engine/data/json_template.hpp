#pragma once
// A template read from its file: a stored object tree that every instantiation builds anew.
#include <memory>

#include "engine/data/document_builder.hpp"

namespace eng::data {

class JsonTemplate : public Template {
public:
    JsonTemplate(std::shared_ptr<const SceneDocument> doc, std::weak_ptr<TemplateLibrary> library)
        : doc_(std::move(doc)), library_(std::move(library)) {}
    const std::string& name() const override { return doc_->name; }
    GameObject& build(World& world) const override;
    const std::shared_ptr<const SceneDocument>& document() const { return doc_; }

private:
    std::shared_ptr<const SceneDocument> doc_;
    std::weak_ptr<TemplateLibrary> library_;
};

}  // namespace eng::data
