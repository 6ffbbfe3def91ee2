/*
 * Layers values set by key over a tuning file or the built-in defaults. The file is parsed once
 * into a File, and every later set() is kept both converted, in values_, and as given, in set_.
 * forDelay() lays the converted values over the file's for one engine, while fileText() writes the
 * given texts into a fresh copy of the file's XML.
 */
#include "run/RunTuning.h"

#include <tinyxml2.h>

#include <fstream>
#include <iterator>

#include "engine/TuningFile.h"

namespace lunavel::replay {

// Filled in by take() before it is stored behind a pointer to const, so copies of a RunTuning
// share one parsed document.
struct RunTuning::File {
    // As the engine reads its file; empty without a <Smooth> root.
    tinyxml2::XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
    // While false, forDelay() uses the defaults and fileText() starts from an empty root.
    bool hasRoot = false;
    // The file's bytes, for the tuning files written from it.
    std::string text;
    std::string problem;

    // Whether the document, loaded with ERROR, has its <Smooth> root; otherwise `problem` says why not.
    bool take(tinyxml2::XMLError error) {
        if (error != tinyxml2::XML_SUCCESS) {
            problem = std::string("does not load as XML (") + tinyxml2::XMLDocument::ErrorIDToName(error) + ")";
        } else if (doc.FirstChildElement("Smooth") == nullptr) {
            problem = "has no top-level <Smooth> element";
        } else {
            hasRoot = true;
            // tinyxml2 finishes a node's text on its first read, in place: read every node that the engines'
            // reads visit once here, so that the threads of a sweep or a search only ever read it.
            readTuningDocument(doc, 0);
        }
        return hasRoot;
    }
};

namespace {

// A key carries a pointer to member for its own type, so key.type must pick the one that is
// followed.
void copyValue(const Tuning& from, Tuning& to, const TuningKeySpec& key) {
    switch (key.type) {
        case TuningType::Int32: to.*key.int32Field = from.*key.int32Field; break;
        case TuningType::Float: to.*key.floatField = from.*key.floatField; break;
        case TuningType::Double: to.*key.doubleField = from.*key.doubleField; break;
        case TuningType::Text: to.*key.textField = from.*key.textField; break;
    }
}

// Reusing the first child of that name makes a set value replace the file's own instead of adding
// a second element beside it.
tinyxml2::XMLElement* childOf(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement& parent, const char* name) {
    tinyxml2::XMLElement* child = parent.FirstChildElement(name);
    if (child == nullptr) {
        child = doc.NewElement(name);
        parent.InsertEndChild(child);
    }
    return child;
}

}  // namespace

RunTuning::RunTuning() = default;

RunTuning RunTuning::fromFile(const std::string& path) {
    RunTuning tuning;
    // No path means no file at all: file_ stays null, which gives the defaults and an empty
    // problem().
    if (path.empty()) {
        return tuning;
    }
    tuning.path_ = path;
    auto file = std::make_shared<File>();
    if (file->take(file->doc.LoadFile(path.c_str()))) {
        std::ifstream in(path, std::ios::binary);
        file->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Stored even when loading failed, since problem() reads the reason from it.
    tuning.file_ = std::move(file);
    return tuning;
}

RunTuning RunTuning::fromText(std::string text, std::string name) {
    RunTuning tuning;
    tuning.path_ = std::move(name);
    auto file = std::make_shared<File>();
    if (file->take(file->doc.Parse(text.data(), text.size()))) {
        file->text = std::move(text);
    }
    tuning.file_ = std::move(file);
    return tuning;
}

const std::string& RunTuning::problem() const {
    // Static, because the function returns a reference and needs a string that outlives the call
    // when there is no file.
    static const std::string none;
    return file_ ? file_->problem : none;
}

bool RunTuning::set(const TuningKeySpec& key, const std::string& text) {
    // Conversion comes first, so a text that does not convert never enters set_.
    if (!setTuningText(values_, key, text.c_str())) {
        return false;
    }
    for (auto& value : set_) {
        // Keys are told apart by address: callers must pass the same spec object for the same key,
        // and it must outlive this RunTuning.
        if (value.first == &key) {
            value.second = text;
            return true;
        }
    }
    set_.emplace_back(&key, text);
    return true;
}

Tuning RunTuning::forDelay(int32_t delayNum) const {
    // Only the fields named in set_ are copied over this base; the other fields of values_ say
    // nothing about the file or the delay and must not leak in.
    Tuning tuning = file_ && file_->hasRoot ? readTuningDocument(file_->doc, delayNum) : Tuning::defaults(delayNum);
    for (const auto& value : set_) {
        copyValue(values_, tuning, *value.first);
    }
    return tuning;
}

std::string RunTuning::fileText() const {
    // Parsed anew from the kept bytes because the edits below must not touch the shared document,
    // which other threads may be reading.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = nullptr;
    if (file_ && file_->hasRoot && doc.Parse(file_->text.data(), file_->text.size()) == tinyxml2::XML_SUCCESS) {
        root = doc.FirstChildElement("Smooth");
    }
    // Also reached when the parse fails; Clear() drops whatever that attempt left before a new
    // root goes in.
    if (root == nullptr) {
        doc.Clear();
        root = doc.NewElement("Smooth");
        doc.InsertEndChild(root);
    }
    for (const auto& value : set_) {
        tinyxml2::XMLElement* element = childOf(doc, *root, value.first->element);
        if (value.first->child != nullptr) {
            element = childOf(doc, *element, value.first->child);
        }
        element->SetText(value.second.c_str());
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return printer.CStr();
}

}  // namespace lunavel::replay
