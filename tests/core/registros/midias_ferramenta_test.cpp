/*
 * Checks which media attached to an action are accepted from JSON and what may be written back.
 * Most cases run one input through the reader and the writer and compare the exact text, so
 * defaults and key order are tested along with acceptance. A bad source rejects the whole medium,
 * while a bad thumbnail or origin is only blanked. The last test sets the fields directly, which
 * reaches states the reader would not let through, such as an inline thumbnail.
 */
#include "core/registros/midias_ferramenta.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The stored form of what the reader kept, or "nenhuma".
QString lido(const char* entrada) {
    auto m = MidiaDaAcao::fromJson(lerJson(entrada));
    if (!m) return u"nenhuma"_s;
    // The ephemeral flag is not among the written keys, so it is appended as a word; otherwise the
    // cases could not see it.
    return json::texto(m->toJson()) + (m->efemera ? u" efemera"_s : QString());
}

} // namespace

TEST(MidiaDaAcao, ReaderKeepsOnlyUsableSources) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    const QString longa = u"/a/"_s + QString(8'190, u'x'); // 8,193 characters
    const Caso casos[] = {
        {R"({"fonte":"/tmp/a.png"})",
         R"({"fonte":"/tmp/a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"","sensivel":false})"},
        {R"({"fonte":"https://x.com/a.png","mime":"image/png","nome":"a"})",
         R"({"fonte":"https://x.com/a.png","miniatura":"","mime":"image/png","nome":"a","origem":"","sensivel":false})"},
        {R"({"fonte":"file:///tmp/a.png"})",
         R"({"fonte":"file:///tmp/a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"","sensivel":false})"},
        {R"({"fonte":"C:\\fotos\\a.png"})",
         R"({"fonte":"C:\\fotos\\a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"","sensivel":false})"},
        {R"({"fonte":""})", "nenhuma"},
        {R"({"nome":"sem fonte"})", "nenhuma"},
        {R"({"fonte":"ftp://x.com/a.png"})", "nenhuma"},
        {R"({"fonte":"data:image/png;base64,AAAA"})", "nenhuma"},
        {R"({"fonte":"javascript:alert"})", "nenhuma"},
        {R"({"fonte":"http://x.com:porta/a"})", "nenhuma"},
        {R"("/tmp/a.png")", "nenhuma"},
        {R"([{"fonte":"/tmp/a.png"}])", "nenhuma"},
        // Thumbnails and origins that do not qualify are dropped, not the medium.
        {R"({"fonte":"/a.png","miniatura":"data:image/png;base64,AA","origem":"https://user:pw@x.com/p"})",
         R"({"fonte":"/a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"","sensivel":false})"},
        {R"({"fonte":"/a.png","miniatura":"/a-mini.png","origem":"ftp://x.com"})",
         R"({"fonte":"/a.png","miniatura":"/a-mini.png","mime":"image/jpeg","nome":"","origem":"","sensivel":false})"},
        {R"({"fonte":"/a.png","origem":"https://x.com/pagina"})",
         R"({"fonte":"/a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"https://x.com/pagina","sensivel":false})"},
        // The origin comes back in its normalised form; a null type is the default one.
        {R"({"fonte":"/a.png","mime":null,"origem":"HTTPS://X.COM/Pagina"})",
         R"({"fonte":"/a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"https://x.com/Pagina","sensivel":false})"},
        {R"({"fonte":"/a.mp4","mime":"video/mp4","efemera":true,"sensivel":false})",
         R"({"fonte":"","mime":"video/mp4","nome":"","origem":"","sensivel":true} efemera)"},
        // Only the JSON true counts; an ephemeral medium is also sensitive.
        {R"({"fonte":"/a.png","sensivel":"true"})",
         R"({"fonte":"/a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"","sensivel":false})"},
        {R"({"fonte":"/a.png","sensivel":true})",
         R"({"fonte":"/a.png","miniatura":"","mime":"image/jpeg","nome":"","origem":"","sensivel":true})"},
        {R"({"fonte":"/a.png","efemera":true})",
         R"({"fonte":"","mime":"image/jpeg","nome":"","origem":"","sensivel":true} efemera)"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(lido(c.entrada), QString::fromUtf8(c.esperado)) << c.entrada;

    // The length limit is tested on both sides: 8,193 characters are refused, and one fewer,
    // 8,192, is accepted.
    Json grande = Json::object({{"fonte", json::utf8(longa)}});
    EXPECT_FALSE(MidiaDaAcao::fromJson(grande));
    grande["fonte"] = json::utf8(longa.left(longa.size() - 1));
    EXPECT_TRUE(MidiaDaAcao::fromJson(grande));
}

TEST(MidiaDaAcao, InlineAndEphemeralMediaAreNotPersistable) {
    MidiaDaAcao m;
    m.fonte = u"/tmp/a.png"_s;
    // Assigned directly, because the reader would already have blanked it.
    m.miniatura = u"data:image/png;base64,AA"_s;
    EXPECT_TRUE(m.persistivel());
    // An inline thumbnail is never written, even for a persistable medium.
    EXPECT_EQ(json::texto(m.toJson()),
              uR"({"fonte":"/tmp/a.png","mime":"image/jpeg","nome":"","origem":"","sensivel":false})"_s);

    // An inline source blocks writing, unlike the inline thumbnail above.
    m.fonte = u"data:image/png;base64,AAAA"_s;
    EXPECT_FALSE(m.persistivel());
    m.fonte = u"/tmp/a.png"_s;
    // The source is a usable path again, so the flag alone decides.
    m.efemera = true;
    EXPECT_FALSE(m.persistivel());
}
