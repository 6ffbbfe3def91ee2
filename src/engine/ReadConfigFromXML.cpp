#include "diagnostics/PrintLog.h"
#include "engine/Smooth.h"
#include "filters/HoldRadius.h"

namespace lunavel {

void Smooth::readConfigFromXML(const std::string& path) {
    if (algoInfo.delayNum != 0) {
        BufferLen_delay = 2 * algoInfo.delayNum + 1;
    } else {
        BufferLen_noDelay = 5;
    }
    staticThres = 20.0f;
    distanceThres = 100.0f;
    sigma = 5.0;
    outputCoordType = 0;
    dumpFilePath = "./";
    holdRadius = 0.0f;
    resetOnLost = 0;

    if (xmlDoc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        return;
    }
    const tinyxml2::XMLElement* root = xmlDoc.FirstChildElement("Smooth");
    if (root == nullptr) {
        return;
    }
    if (const tinyxml2::XMLElement* lengths = root->FirstChildElement("smoothBufferLen")) {
        if (const tinyxml2::XMLElement* delay = lengths->FirstChildElement("delay")) {
            delay->QueryIntText(&BufferLen_delay);
        }
        if (const tinyxml2::XMLElement* noDelay = lengths->FirstChildElement("noDelay")) {
            noDelay->QueryIntText(&BufferLen_noDelay);
        }
    }
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("gaussianSigma")) {
        element->QueryDoubleText(&sigma);
    }
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("staticThres")) {
        element->QueryFloatText(&staticThres);
    }
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("distanceThres")) {
        element->QueryFloatText(&distanceThres);
    }
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("coordinate")) {
        element->QueryIntText(&outputCoordType);
    }
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("dumpFilePath")) {
        if (const char* text = element->GetText()) {
            dumpFilePath = text;
        }
    }
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("holdRadius")) {
        element->QueryFloatText(&holdRadius);
    }
    if (const tinyxml2::XMLElement* element = root->FirstChildElement("resetOnLost")) {
        element->QueryIntText(&resetOnLost);
    }

    LUNAVEL_LOGI(logfmt::kTuning, BufferLen_delay, BufferLen_noDelay, static_cast<double>(staticThres),
                 static_cast<double>(distanceThres), sigma, outputCoordType, dumpFilePath.c_str());
    if (holdRadiusIsOn(holdRadius) || resetOnLost == 1) {
        LUNAVEL_LOGI(logfmt::kHoldTuning, static_cast<double>(holdRadius), resetOnLost);
    }
}

}  // namespace lunavel
