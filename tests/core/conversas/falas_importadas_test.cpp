// The visible falas of outside histories, the duplicate rule of one of them, and the
// older reading that only identifies earlier imports.

#include "core/conversas/falas_importadas.h"

#include "core/conversas/identidade_importada_legada.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Json lj(const char* texto) {
    return json::ler(std::string_view(texto));
}

// Returns an optional because the readers do; a row can then hold either a fala or std::nullopt
// and be compared directly.
std::optional<Fala> fala(const char* papel, const char* texto) {
    return Fala{QString::fromUtf8(papel), QString::fromUtf8(texto)};
}

// Codex lines: the same message as a response item and as an event message.
Json itemCodex(const char* papel, const char* texto, const char* id = nullptr) {
    // The type of the content block follows the role: input_text for the user and output_text for
    // anything else.
    Json carga{
        {"type", "message"},
        {"role", papel},
        {"content", Json::array({{{"type", std::string(papel) == "user" ? "input_text" : "output_text"},
                                  {"text", texto}}})}};
    // Without an id the key is missing altogether, not present with a null value.
    if (id) carga["id"] = id;
    return Json{{"type", "response_item"}, {"payload", carga}};
}
// This form has no role field: the speaker is given by the type of the payload, and the text is a
// plain string instead of a list of blocks.
Json eventoCodex(const char* papel, const char* texto) {
    return Json{
        {"type", "event_msg"},
        {"payload",
         {{"type", std::string(papel) == "user" ? "user_message" : "agent_message"}, {"message", texto}}}};
}

// One reader handles the whole list, since it has to remember earlier events to recognise a second
// copy. A fresh reader for each event would let both copies through.
QList<Fala> lerTodas(const QString& fonte, const QList<Json>& eventos) {
    LeitorDeFalasDoHistorico leitor(fonte);
    QList<Fala> falas;
    for (const Json& e : eventos)
        if (const auto f = leitor.ler(e)) falas << *f;
    return falas;
}

} // namespace

TEST(FalasImportadas, EventsOfEachSourceGiveOnlyVisibleFalas) {
    // Text is trimmed, and an event with no visible text gives no fala at all instead of an empty
    // one. A phase or channel is honoured on the payload as well as on the event itself: final and
    // final_answer are visible, commentary and analysis are not, and " FINAL " matches after
    // trimming and lower-casing. An event that names no channel is visible.
    struct Caso {
        const char* nome;
        const char* fonte;
        const char* evento;
        std::optional<Fala> esperada;
    } casos[] = {
        {"claude user text", "claude-code", R"({"type":"user","message":{"role":"user","content":"  Oi  "}})",
         fala("user", "Oi")},
        {"claude tool results only", "claude-code",
         R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":"ok"}]}})",
         std::nullopt},
        {"claude text beside a tool call", "claude-code",
         R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Vou ler."},{"type":"tool_use","name":"Read","input":{}}]}})",
         fala("assistant", "Vou ler.")},
        {"claude reasoning block", "claude-code",
         R"({"type":"assistant","message":{"content":[{"type":"thinking","thinking":"hmm"}]}})",
         std::nullopt},
        {"role from the event type", "claude-code", R"({"type":"assistant","message":{"content":"Feito"}})",
         fala("assistant", "Feito")},
        {"system event", "claude-code", R"({"type":"system","message":{"role":"user","content":"x"}})",
         std::nullopt},
        {"codex developer message", "codex",
         R"({"type":"response_item","payload":{"type":"message","role":"developer","content":"regras"}})",
         std::nullopt},
        {"codex system message", "codex",
         R"({"type":"response_item","payload":{"type":"message","role":"system","content":"regras"}})",
         std::nullopt},
        {"codex reasoning item", "codex",
         R"({"type":"response_item","payload":{"type":"reasoning","summary":[]}})", std::nullopt},
        {"codex agent event", "codex",
         R"({"type":"event_msg","payload":{"type":"agent_message","message":"Pronto."}})",
         fala("assistant", "Pronto.")},
        {"codex commentary channel", "codex",
         R"({"type":"response_item","payload":{"type":"message","role":"assistant","phase":"commentary","content":"pensando"}})",
         std::nullopt},
        {"final channel in capitals", "codex",
         R"({"type":"response_item","payload":{"type":"message","role":"assistant","channel":" FINAL ","content":"Fim"}})",
         fala("assistant", "Fim")},
        {"final_answer phase on the event", "claude-code",
         R"({"type":"assistant","phase":"final_answer","message":{"content":"Ok"}})",
         fala("assistant", "Ok")},
        {"analysis channel on the event", "claude-code",
         R"({"type":"assistant","channel":"analysis","message":{"content":"Ok"}})", std::nullopt},
        {"codex without payload", "codex", R"({"type":"event_msg"})", std::nullopt},
    };
    // This function reads each event by itself, without the memory that LeitorDeFalasDoHistorico
    // keeps, so the rows do not influence one another.
    for (const Caso& c : casos)
        EXPECT_EQ(falaDoEventoDeHistorico(lj(c.evento), QString::fromUtf8(c.fonte)), c.esperada) << c.nome;
}

TEST(FalasImportadas, MessageObjectsAndRoleNames) {
    EXPECT_EQ(
        falaVisivelDoHistorico(lj(R"({"role":"model","content":[{"text":"a"},{"text":" "},{"text":"b"}]})")),
        fala("assistant", "a\nb"));
    // Here the type names the speaker, human is read as user, and the text stands in the text
    // field instead of content.
    EXPECT_EQ(falaVisivelDoHistorico(lj(R"({"type":"human","text":"x"})")), fala("user", "x"));
    // The second argument supplies the role when the object has none, and output is read as
    // assistant.
    EXPECT_EQ(falaVisivelDoHistorico(lj(R"({"content":"x"})"), u"output"_s), fala("assistant", "x"));
    EXPECT_EQ(falaVisivelDoHistorico(lj(R"({"role":"tool","content":"x"})")), std::nullopt);
    // Blank content counts as nothing to show.
    EXPECT_EQ(falaVisivelDoHistorico(lj(R"({"role":"user","content":"   "})")), std::nullopt);
    // An object of type image is skipped even though it has a text field, so the type of a block
    // is checked before its text.
    EXPECT_EQ(falaVisivelDoHistorico(lj(R"({"role":"user","content":{"type":"image","text":"x"}})")),
              std::nullopt);
}

// A copy is the same text from the same speaker in the other form, whichever form came first. Once
// both forms have been seen the pair is closed; otherwise, in the sequence item, event, item,
// event, the third entry would pass for a copy of the second and a sentence really sent twice
// would be lost.
TEST(FalasImportadas, CodexDuplicatesAreDroppedButRepeatsAreKept) {
    // Every message in both forms: each fala once.
    EXPECT_EQ(lerTodas(u"codex"_s, {itemCodex("user", "Oi"), eventoCodex("user", "Oi"),
                                    eventoCodex("assistant", "Olá!"), itemCodex("assistant", "Olá!")}),
              (QList<Fala>{{u"user"_s, u"Oi"_s}, {u"assistant"_s, u"Olá!"_s}}));
    // The same sentence sent twice, each time in both forms: two falas.
    EXPECT_EQ(lerTodas(u"codex"_s, {itemCodex("user", "de novo"), eventoCodex("user", "de novo"),
                                    itemCodex("user", "de novo"), eventoCodex("user", "de novo")}),
              (QList<Fala>{{u"user"_s, u"de novo"_s}, {u"user"_s, u"de novo"_s}}));
    // After a new turn the next fala is always new, even in the other form.
    const Json turno{{"type", "event_msg"}, {"payload", {{"type", "turn_started"}}}};
    // The turn event yields no fala, but it makes the reader forget the previous message. Without
    // it, this item and event would be one pair and give a single fala.
    EXPECT_EQ(lerTodas(u"codex"_s, {itemCodex("user", "x"), turno, eventoCodex("user", "x")}),
              (QList<Fala>{{u"user"_s, u"x"_s}, {u"user"_s, u"x"_s}}));
    // Different message ids: two falas.
    EXPECT_EQ(
        lerTodas(u"codex"_s, {itemCodex("assistant", "ok", "m1"), itemCodex("assistant", "ok", "m2")}).size(),
        2);
    // Other sources keep everything.
    const Json claude = lj(R"({"type":"user","message":{"content":"x"}})");
    // These two events are identical, and both are kept: dropping copies is a rule for the codex
    // source alone.
    EXPECT_EQ(lerTodas(u"claude-code"_s, {claude, claude}).size(), 2);
}

TEST(FalasImportadas, LegacyReadingKeepsBothCopiesAndIgnoresChannels) {
    // The legacy reader is called on single events and keeps no state, so both forms of one
    // message give a fala.
    EXPECT_EQ(IdentidadeLegadaDaImportacao::mensagemDoEvento(eventoCodex("user", "Oi"), u"codex"_s),
              fala("user", "Oi"));
    EXPECT_EQ(IdentidadeLegadaDaImportacao::mensagemDoEvento(itemCodex("user", "Oi"), u"codex"_s),
              fala("user", "Oi"));
    // The visible reader hides this channel, but the legacy one must go on returning it: earlier
    // imports are recognised by what the older rule read.
    const Json comentario = lj(
        R"({"type":"response_item","payload":{"type":"message","role":"assistant","phase":"commentary","content":"pensando"}})");
    EXPECT_EQ(IdentidadeLegadaDaImportacao::mensagemDoEvento(comentario, u"codex"_s),
              fala("assistant", "pensando"));
    // Blocks without a type: visible text now, nothing under the legacy rule.
    const Json semTipo = lj(R"({"role":"user","content":[{"text":"a"}]})");
    EXPECT_EQ(falaVisivelDoHistorico(semTipo), fala("user", "a"));
    // The result is a fala with empty text, not std::nullopt. Callers that compare with older
    // imports depend on that difference.
    EXPECT_EQ(IdentidadeLegadaDaImportacao::mensagemGenerica(semTipo), fala("user", ""));
    // Legacy text of a list: plain strings and typed blocks, one level only.
    EXPECT_EQ(
        IdentidadeLegadaDaImportacao::texto(lj(R"(["a",{"type":"TEXT","text":"b"},{"type":"tool_use"},3])")),
        u"a\nb"_s);
    // An event of type system gives nothing under the legacy rule either.
    EXPECT_EQ(IdentidadeLegadaDaImportacao::mensagemDoEvento(lj(R"({"type":"system","message":{}})"),
                                                             u"gemini-cli"_s),
              std::nullopt);
}

TEST(FalasImportadas, TextNestedPastTheDepthCapIsNotRead) {
    // {"text":{"text":…{"text":"segredo"}}}, built level by level (no deep copy).
    const auto aninhado = [](int niveis) {
        // The loop starts at 1 because the root is already one level: aninhado(1) is
        // {"text":"segredo"}, and aninhado(3) has three objects around the word.
        Json raiz = Json::object();
        Json* atual = &raiz;
        for (int i = 1; i < niveis; ++i) {
            (*atual)["text"] = Json::object();
            // The pointer moves into the object just created. It stays valid because nothing more
            // is added to the levels above it.
            atual = &(*atual)["text"];
        }
        (*atual)["text"] = "segredo";
        return raiz;
    };
    // One level below the cap is still read in full, by both readers.
    const Json raso = aninhado(falas_importadas::kProfundidadeMaxima - 1);
    EXPECT_EQ(falas_importadas::textoVisivel(raso), u"segredo"_s);
    EXPECT_EQ(IdentidadeLegadaDaImportacao::texto(raso), u"segredo"_s);
    // Ten thousand levels go far past the cap. Both readers must stop and return empty text, since
    // following every level would cost one nested call each and could exhaust the stack.
    Json fundo = aninhado(10'000);
    EXPECT_EQ(falas_importadas::textoVisivel(fundo), QString());
    EXPECT_EQ(IdentidadeLegadaDaImportacao::texto(fundo), QString());
    // Moved in, never copied: copying a value this deep is itself a deep recursion.
    Json mensagem = Json::object();
    mensagem["role"] = "user";
    mensagem["content"] = std::move(fundo);
    // The text past the cap comes back empty, so the message is treated like a blank one and gives
    // no fala.
    EXPECT_EQ(falaVisivelDoHistorico(mensagem), std::nullopt);
}
