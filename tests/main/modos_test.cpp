/*
 * Feeds argument lists to the mode chooser and checks which mode the program would start in,
 * without starting anything. The shared switches below form one accepted messages set and one
 * accepted floating-chat set, and most cases are those sets with a piece removed, replaced or
 * added. A bad floating-chat set falls back to the main mode, while a bad messages set throws.
 */
#include "main/modos.h"

#include "core/base/json.h"

#include <gtest/gtest.h>

namespace {
const QString janela = u"--lumora-mensagens-window=1"_qs;
const QString porta = u"--lumora-mensagens-port=4711"_qs;
const QString token =
    u"--lumora-mensagens-token=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_qs;
// The order matters: cases below pick the conversation, port and token as entries 0, 2 and 3,
// skipping the heartbeat at 1. The escapes and the padded token are there for the decoding test.
const QStringList flutuante = {u"--lumora-floating-chat=conversa%201"_qs,
                               u"--lumora-parent-heartbeat=/run/a%2Bb.alive"_qs, u"--lumora-db-port=7000"_qs,
                               u"--lumora-db-token=  segredo  "_qs};
} // namespace

TEST(Modos, ChosenFromTheArgumentsInOrder) {
    using modos::Modo;
    struct Caso {
        const char* nome;
        QStringList argumentos;
        Modo modo;
        bool segundoPlano;
    };
    // The background flag is reported for the main mode only: with the floating set it comes back
    // false. The messages switches are given here in reverse, so their order must not count.
    const Caso casos[] = {
        {"sem argumentos", {}, Modo::principal, false},
        {"segundo plano", {u"--segundo-plano"_qs}, Modo::principal, true},
        {"mensagens", {token, porta, janela}, Modo::mensagens, false},
        {"mascote", {u"--lumora-mascote= /tmp/estado.json "_qs}, Modo::mascote, false},
        {"mascote vazio", {u"--lumora-mascote="_qs}, Modo::principal, false},
        {"mascote vence janela flutuante", flutuante + QStringList{u"--lumora-mascote=/tmp/e.json"_qs},
         Modo::mascote, false},
        {"janela flutuante", flutuante, Modo::flutuante, false},
        {"janela flutuante ignora segundo plano", flutuante + QStringList{u"--segundo-plano"_qs},
         Modo::flutuante, false},
        {"flutuante sem porta nem token", {u"--lumora-floating-chat=x"_qs}, Modo::principal, false},
        {"flutuante com porta 0",
         {flutuante[0], u"--lumora-db-port=0"_qs, flutuante[3]},
         Modo::principal,
         false},
        {"flutuante com porta não numérica",
         {flutuante[0], u"--lumora-db-port=abc"_qs, flutuante[3]},
         Modo::principal,
         false},
        {"flutuante com conversa em branco",
         {u"--lumora-floating-chat=%20"_qs, flutuante[2], flutuante[3]},
         Modo::principal,
         false},
    };
    for (const Caso& c : casos) {
        const modos::Escolha e = modos::escolher(c.argumentos);
        EXPECT_EQ(e.modo, c.modo) << c.nome;
        EXPECT_EQ(e.segundoPlano, c.segundoPlano) << c.nome;
    }
    EXPECT_EQ(modos::escolher({u"--lumora-mascote= /tmp/estado.json "_qs}).mascote, u"/tmp/estado.json");
}

TEST(Modos, MalformedMessagesSwitchesEndWithCode64) {
    EXPECT_EQ(modos::saidaArgumentosMensagens, 64);
    // In turn: an extra switch beside a valid set, port 0, a port above 65535, a token with a
    // second equals sign, and a prefix in capitals, which must still be rejected rather than open
    // the main mode.
    const QStringList casos[] = {
        {janela, porta, token, u"--segundo-plano"_qs},
        {janela, u"--lumora-mensagens-port=0"_qs, token},
        {janela, u"--lumora-mensagens-port=123456"_qs, token},
        {janela, porta, u"--lumora-mensagens-token=a=b"_qs},
        {u"--LUMORA-MENSAGENS-window=1"_qs},
    };
    for (const QStringList& args : casos)
        EXPECT_THROW(modos::escolher(args), json::ErroDeFormato) << args.join(u' ').toStdString();
}

TEST(Modos, FloatingChatArgumentsAreDecodedAndTrimmed) {
    const auto c = modos::configJanelaFlutuante(flutuante);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->conversaId, u"conversa 1");
    EXPECT_EQ(c->arquivoPulso, u"/run/a+b.alive");
    EXPECT_EQ(c->portaBanco, 7000);
    EXPECT_EQ(c->tokenBanco, u"segredo");
    // A later occurrence replaces an earlier one; the heartbeat may be absent.
    const auto d =
        modos::configJanelaFlutuante({u"--lumora-floating-chat=a"_qs, u"--lumora-db-port=1"_qs,
                                      u"--lumora-db-token=t"_qs, u"--lumora-floating-chat=b+c"_qs});
    ASSERT_TRUE(d.has_value());
    // A literal plus stays a plus; only percent escapes are decoded, as with %2B above.
    EXPECT_EQ(d->conversaId, u"b+c");
    EXPECT_EQ(d->arquivoPulso, QString());
}
