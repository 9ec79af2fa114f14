#include "ia_local/servidor_local/troca_do_modelo.h"

#include <QList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The answer fed in pieces of every size from 1 byte up, as the network may cut it.
QByteArray emPedacos(TrocaDoModelo& troca, const QByteArray& tudo, qsizetype tamanho) {
    QByteArray saida;
    for (qsizetype i = 0; i < tudo.size(); i += tamanho)
        saida += troca.alimentar(tudo.mid(i, tamanho));
    return saida + troca.terminar();
}

} // namespace

TEST(TrocaDoModelo, OnlyTheModelFieldChangesWhereverTheAnswerIsCut) {
    struct Caso {
        const char* nome;
        QString doMotor;
        QString pedido;
        QByteArray entra;
        QByteArray sai;
    };
    const Caso casos[] = {
        {"one event", u"motor"_s, u"perfil"_s,
         R"(data: {"model":"motor","x":1})"
         "\n\n",
         R"(data: {"model":"perfil","x":1})"
         "\n\n"},
        {"every event of a stream", u"motor"_s, u"perfil"_s,
         R"({"model":"motor"}{"model":"motor"}{"model":"motor"})",
         R"({"model":"perfil"}{"model":"perfil"}{"model":"perfil"})"},
        // The alias said in the answer's text, or as another field's value, is the model's words.
        {"the alias elsewhere", u"motor"_s, u"perfil"_s,
         R"({"content":"motor","modelo":"motor","model":"motores"})",
         R"({"content":"motor","modelo":"motor","model":"motores"})"},
        {"names that need escaping", u"a\"b"_s, u"c\\d"_s, R"({"model":"a\"b"})", R"({"model":"c\\d"})"},
        {"names outside ASCII", u"modelo-ç"_s, u"perfil-日本"_s, R"({"model":"modelo-ç"})",
         R"({"model":"perfil-日本"})"},
        {"the same name", u"igual"_s, u"igual"_s, R"({"model":"igual"})", R"({"model":"igual"})"},
        // A held start of the field that never completes still goes out, in order.
        {"an unfinished start at the end", u"motor"_s, u"perfil"_s, R"({"x":1}{"model":"mot)",
         R"({"x":1}{"model":"mot)"},
        {"nothing", u"motor"_s, u"perfil"_s, "", ""},
    };
    for (const Caso& c : casos) {
        for (qsizetype tamanho = 1; tamanho <= c.entra.size() + 1; ++tamanho) {
            SCOPED_TRACE(std::string(c.nome) + " in pieces of " + std::to_string(tamanho));
            TrocaDoModelo troca(c.doMotor, c.pedido);
            EXPECT_EQ(emPedacos(troca, c.entra, tamanho), c.sai);
        }
    }
}

// What can go out goes out at once: only a piece that may begin the field waits.
TEST(TrocaDoModelo, OnlyAPossibleStartOfTheFieldIsHeldBack) {
    TrocaDoModelo troca(u"motor"_s, u"perfil"_s);
    EXPECT_EQ(troca.alimentar(R"({"content":"Oi"})"), R"({"content":"Oi"})");
    EXPECT_EQ(troca.alimentar(R"({"mod)"), "{");
    EXPECT_EQ(troca.alimentar(R"(el":"motor"})"), R"("model":"perfil"})");
    EXPECT_EQ(troca.terminar(), "");
}
