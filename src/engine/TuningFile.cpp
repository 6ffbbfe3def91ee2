/*
 * Converts between tuning XML and a Tuning by walking the key table in both directions. Reading
 * goes from file to document to root element, starting from the defaults and overwriting only what
 * is found and converts. Writing builds a document with the same element paths, so a key added to
 * the table is both read and written.
 */
#include "engine/TuningFile.h"

namespace lunavel {

namespace {

// The query results are ignored on purpose: a failed conversion leaves the field alone, so the
// value from base survives. An element without text likewise keeps the earlier string.
void readKey(const tinyxml2::XMLElement& element, const TuningKeySpec& key, Tuning& tuning) {
    switch (key.type) {
        case TuningType::Int32: element.QueryIntText(&(tuning.*key.int32Field)); break;
        case TuningType::Float: element.QueryFloatText(&(tuning.*key.floatField)); break;
        case TuningType::Double: element.QueryDoubleText(&(tuning.*key.doubleField)); break;
        case TuningType::Text:
            if (const char* text = element.GetText()) {
                tuning.*key.textField = text;
            }
            break;
    }
}

}  // namespace

Tuning readTuningElement(const tinyxml2::XMLElement& root, Tuning base) {
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        const tinyxml2::XMLElement* element = root.FirstChildElement(key.element);
        // A nested key needs both levels; if either is absent the pointer is null and the key is
        // skipped.
        if (element != nullptr && key.child != nullptr) {
            element = element->FirstChildElement(key.child);
        }
        if (element != nullptr) {
            readKey(*element, key, base);
        }
    }
    base.fromFile = true;
    return base;
}

Tuning readTuningDocument(const tinyxml2::XMLDocument& doc, int32_t delayNum) {
    const tinyxml2::XMLElement* root = doc.FirstChildElement("Smooth");
    if (root == nullptr) {
        return Tuning::defaults(delayNum);
    }
    return readTuningElement(*root, Tuning::defaults(delayNum));
}

Tuning readTuningFile(tinyxml2::XMLDocument& doc, const std::string& path, int32_t delayNum) {
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        return Tuning::defaults(delayNum);
    }
    return readTuningDocument(doc, delayNum);
}

std::string tuningFileText(const Tuning& tuning) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* root = doc.NewElement("Smooth");
    doc.InsertEndChild(root);
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        // The second smoothBufferLen key must reuse the element made for the first. The reader
        // looks only in the first element of that name, so a child in a second one would be
        // missed.
        tinyxml2::XMLElement* element = root->FirstChildElement(key.element);
        if (element == nullptr) {
            element = doc.NewElement(key.element);
            root->InsertEndChild(element);
        }
        if (key.child != nullptr) {
            tinyxml2::XMLElement* child = doc.NewElement(key.child);
            element->InsertEndChild(child);
            element = child;
        }
        element->SetText(tuningText(tuning, key).c_str());
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // The declaration is added by hand because the document built here contains only the root.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + printer.CStr();
}

}  // namespace lunavel
