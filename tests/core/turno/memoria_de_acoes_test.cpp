// The action register sent back to the model with its recent answers.

#include "core/turno/memoria_de_acoes.h"

#include "apoio/impressao.h"
#include "core/texto/contexto_interno.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

AcaoDaIa acao(const QString& ferramenta, bool ok, const QString& rotulo, const QString& saida,
              const QString& detalhe = {}) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.ok = ok;
    c.rotulo = rotulo;
    c.detalhe = detalhe;
    c.saida = saida;
    return AcaoDaIa(c);
}

Message resposta(const QString& id, int acoes, const QString& papel = u"assistant"_s) {
    Message m(id, u"c"_s, papel, {ContentPart::text(u"ok"_s)}, 1, 1);
    for (int i = 0; i < acoes; ++i)
        m.acoes << acao(u"ler_arquivo"_s, true, u"a"_s, QString());
    return m;
}

} // namespace

TEST(MemoriaDeAcoes, TheRegisterIsAnInternalBlockWithOneLinePerAction) {
    EXPECT_EQ(memoria_de_acoes::registroDeAcoes({}), QString());

    const QString r = memoria_de_acoes::registroDeAcoes(
        {acao(u"rodar_comando"_s, false, QString(), QString(200, u'x') + u"\x1b[31m"_s, u"cargo test"_s),
         acao(u"mcp__notion__criar_pagina"_s, true, u"Criar página"_s, u"feita"_s)});
    EXPECT_TRUE(r.startsWith(u"<lumora_contexto_interno tipo=\"acoes_do_turno\">"_s)) << r.toStdString();
    EXPECT_TRUE(contexto_interno::mensagemDeContextoInterno(r));
    EXPECT_TRUE(
        r.contains(u"Registro do aplicativo com as ferramentas que você executou nesta resposta, na "
                   u"ordem. É o que de fato aconteceu — vale mais que o texto da resposta, se os dois "
                   u"divergirem."_s));
    // No label: the tool's name stands in; the detail follows; the output is cleaned of
    // terminal controls and cut to 160 characters.
    EXPECT_TRUE(
        r.contains(u"\n- FALHA rodar_comando: rodar_comando cargo test → "_s + QString(160, u'x') + u"…\n"_s))
        << r.toStdString();
    EXPECT_TRUE(
        r.contains(u"\n- SUCESSO mcp__notion__criar_pagina (servidor MCP notion): Criar página → feita\n"_s))
        << r.toStdString();
    EXPECT_FALSE(r.contains(u"omitidas"_s));
}

TEST(MemoriaDeAcoes, OnlyTheLastThirtyActionsAreListed) {
    QList<AcaoDaIa> acoes;
    for (int i = 1; i <= 35; ++i)
        acoes << acao(u"ferramenta_"_s + QString::number(i), true, u"  Fez "_s + QString::number(i), u"  "_s);
    const QString r = memoria_de_acoes::registroDeAcoes(acoes);
    EXPECT_TRUE(r.contains(u"\n- (5 ações anteriores omitidas)\n- SUCESSO ferramenta_6: Fez 6\n"_s))
        << r.toStdString();
    EXPECT_FALSE(r.contains(u"ferramenta_5:"_s));
    EXPECT_TRUE(r.contains(u"- SUCESSO ferramenta_35: Fez 35\n</lumora_contexto_interno>"_s))
        << r.toStdString();
    EXPECT_EQ(r.count(u"\n- SUCESSO "_s), 30);
}

TEST(MemoriaDeAcoes, TheSixNewestAnswersWithActionsCarryTheRegister) {
    QList<Message> ms;
    for (int i = 0; i < 9; ++i)
        ms << resposta(u"r"_s + QString::number(i), i == 4 ? 0 : 1);
    ms << resposta(u"u"_s, 3, u"user"_s);
    const QSet<QString> ids = memoria_de_acoes::respostasQueLevamRegistro(ms);
    EXPECT_EQ(ids, (QSet<QString>{u"r8"_s, u"r7"_s, u"r6"_s, u"r5"_s, u"r3"_s, u"r2"_s}));
}
