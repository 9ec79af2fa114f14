#include "core/ferramentas/geracao_midia.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

namespace {

TEST(GeracaoMidia, NormalisesOnlyValidStatuses) {
    const std::pair<const char*, const char*> casos[] = {
        {R"({"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":3,"estimatedSeconds":40,"x":1})",
         R"({"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":3,"estimatedSeconds":40})"},
        {R"({"kind":"video","provenance":"external","state":"running","queuePosition":3,"estimatedSeconds":604800})",
         R"({"kind":"video","provenance":"external","state":"running","estimatedSeconds":604800})"},
        {R"({"kind":"image","provenance":"unknown","state":"completed","estimatedSeconds":5})",
         R"({"kind":"image","provenance":"unknown","state":"completed"})"},
        {R"({"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":0,"estimatedSeconds":1.5})",
         R"({"kind":"image","provenance":"house_gpu","state":"queued"})"},
        {R"({"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":1000001})",
         R"({"kind":"image","provenance":"house_gpu","state":"queued"})"},
        {R"({"kind":"audio","provenance":"house_gpu","state":"queued"})", nullptr},
        {R"({"kind":"image","provenance":"gpu","state":"queued"})", nullptr},
        {R"({"kind":"image","provenance":"house_gpu","state":"done"})", nullptr},
        {R"(["image"])", nullptr},
    };
    for (const auto& [entrada, saida] : casos) {
        const auto r = geracao_midia::normalizarGeracaoMidia(lerJson(entrada));
        if (!saida) {
            EXPECT_FALSE(r) << entrada;
            continue;
        }
        ASSERT_TRUE(r) << entrada;
        EXPECT_EQ(json::texto(*r), QString::fromUtf8(saida)) << entrada;
    }
}

} // namespace
