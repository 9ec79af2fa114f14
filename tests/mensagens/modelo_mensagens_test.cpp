// A WhatsApp template's rules: the variables of a body, the name as it is sent, the first rule
// a new template breaks, the preview with the examples, and the record's accessors.

#include "mensagens/modelo_mensagens.h"

#include "mensagens/mensageiros.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace modelo_mensagens;

namespace {

const QString kNome = u"O nome do modelo usa só letras minúsculas, números e _ (ex.: lembrete_pedido)."_s;
const QString kTexto = u"Escreva o texto do modelo (até 1024 caracteres)."_s;
const QString kSequencia = u"As variáveis precisam ser {{1}}, {{2}}… em sequência."_s;
const QString kPonta = u"A Meta não aceita o texto começando ou terminando com uma variável."_s;
const QString kExemplos = u"Dê um exemplo para cada variável; a Meta usa na análise."_s;
const QString kCabecalho = u"Cabeçalho e rodapé: até 60 caracteres, sem variáveis."_s;

} // namespace

TEST(ModeloDeMensagemRegras, TheVariablesOfABody) {
    const struct {
        QString texto;
        QList<qint64> numeros;
    } casos[] = {
        {u"{{2}} e {{1}} e {{ 2 }}"_s, {1, 2}},
        {u"Olá {{ 01 }}"_s, {1}},
        {u"{{oi}} tudo bem"_s, {}},
        {u"{{1}{{2}}} {{}} {{ 3 }"_s, {2}},
        {u"sem nada"_s, {}},
        {u"{{\t7\n}}"_s, {7}},
        // Digits past 64 bits are no variable, and nothing fails.
        {u"Oi {{99999999999999999999999}} e {{1}}"_s, {1}},
        {u"{{٣}}"_s, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(variaveisDoModelo(c.texto), c.numeros) << c.texto.toStdString();
}

TEST(ModeloDeMensagemRegras, TheNameAsItIsSent) {
    const struct {
        QString digitado, enviado;
    } casos[] = {
        {u" Lembrete Pedido "_s, u"lembrete_pedido"_s},
        {u"Promoção-Natal 2024"_s, u"promocao_natal_2024"_s},
        {u"a - b__c!"_s, u"a_b_c"_s},
        {u"-x"_s, u"_x"_s},
        {u"Ação"_s, u"acao"_s},
        {u"ÑANDÚ über"_s, u"nandu_uber"_s},
        {u"日本語"_s, u""_s},
        {u""_s, u""_s},
        {u"a\t\n-  b"_s, u"a_b"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(nomeDeModeloNormalizado(c.digitado), c.enviado) << c.digitado.toStdString();
}

TEST(ModeloDeMensagemRegras, TheFirstRuleANewTemplateBreaks) {
    const QString n512 = u"a"_s + QString(511, u'b');
    const struct {
        QString nome, texto, cabecalho, rodape;
        QStringList exemplos;
        std::optional<QString> problema;
    } casos[] = {
        {u"pedido"_s, u"Olá {{1}}, seu pedido {{2}} saiu."_s, {}, {}, {u"Ana"_s, u"123"_s}, std::nullopt},
        {u"pedido"_s, u"Olá {{1}}, seu pedido {{2}} saiu."_s, {}, {}, {u"Ana"_s}, kExemplos},
        {u"pedido"_s, u"Olá {{1}}, seu pedido {{2}} saiu."_s, {}, {}, {u"Ana"_s, u"  "_s}, kExemplos},
        // Examples after the n-th are not looked at.
        {u"pedido"_s, u"Olá {{1}} tudo"_s, {}, {}, {u"Ana"_s, u""_s}, std::nullopt},
        {u"pedido"_s, u"{{1}} chegou"_s, {}, {}, {u"x"_s}, kPonta},
        {u"pedido"_s, u"Chegou {{1}}"_s, {}, {}, {u"x"_s}, kPonta},
        {u"pedido"_s, u"Chegou {{1}}   "_s, {}, {}, {u"x"_s}, kPonta},
        {u"pedido"_s, u"{{oi}} tudo bem"_s, {}, {}, {}, std::nullopt},
        {u"pedido"_s, u"Oi {{2}} tudo"_s, {}, {}, {u"x"_s}, kSequencia},
        {u"pedido"_s, u"Oi {{1}} e {{1}} tudo"_s, {}, {}, {u"x"_s}, std::nullopt},
        {n512, u"Oi"_s, {}, {}, {}, std::nullopt},
        {n512 + u"c"_s, u"Oi"_s, {}, {}, {}, kNome},
        {u"1pedido"_s, u"Oi"_s, {}, {}, {}, kNome},
        {u"_pedido"_s, u"Oi"_s, {}, {}, {}, kNome},
        {u""_s, u"Oi"_s, {}, {}, {}, kNome},
        {u"pedido"_s, u"   \n "_s, {}, {}, {}, kTexto},
        {u"pedido"_s, u"  "_s + QString(1024, u'x') + u" "_s, {}, {}, {}, std::nullopt},
        {u"pedido"_s, QString(1025, u'x'), {}, {}, {}, kTexto},
        {u"pedido"_s, u"Oi"_s, QString(60, u'h'), QString(60, u'r'), {}, std::nullopt},
        {u"pedido"_s, u"Oi"_s, QString(61, u'h'), {}, {}, kCabecalho},
        {u"pedido"_s, u"Oi"_s, {}, QString(61, u'r'), {}, kCabecalho},
        {u"pedido"_s, u"Oi"_s, u"Pedido {{1}}"_s, {}, {}, kCabecalho},
        {u"pedido"_s, u"Oi"_s, {}, u"{{"_s, {}, kCabecalho},
        // Overflowing digits neither count nor crash the checks.
        {u"pedido"_s, u"Oi {{1}} e {{99999999999999999999}} tudo"_s, {}, {}, {u"x"_s}, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(problemaDoModelo(c.nome, c.texto, c.cabecalho, c.rodape, c.exemplos), c.problema)
            << c.nome.left(20).toStdString() << " / " << c.texto.left(40).toStdString();
}

TEST(ModeloDeMensagemRegras, ThePreviewPutsEachExampleInItsPlaceOnce) {
    const struct {
        QString texto;
        QStringList exemplos;
        QString previa;
    } casos[] = {
        {u"Oi {{1}}"_s, {}, u"Oi {{1}}"_s},
        {u"Oi {{1}}"_s, {u" Ana "_s}, u"Oi Ana"_s},
        {u"Oi {{ 1 }} e {{1}}"_s, {u"Ana"_s}, u"Oi Ana e Ana"_s},
        {u"{{1}} e {{3}}"_s, {u"a"_s, u"b"_s}, u"a e {{3}}"_s},
        {u"Oi {{1}}, {{2}}"_s, {u"  "_s, u"x"_s}, u"Oi {{1}}, x"_s},
        // An example holding a variable stays as written.
        {u"{{1}} / {{2}}"_s, {u"{{2}}"_s, u"dois"_s}, u"{{2}} / dois"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(previaDoModelo(c.texto, c.exemplos), c.previa) << c.texto.toStdString();
}

TEST(ModeloDeMensagemRegras, TheRecordReadsItsReviewWithDefaults) {
    const ModeloDeMensagem vazio{Json::object()};
    EXPECT_EQ(vazio.estado(), u"PENDING");
    EXPECT_FALSE(vazio.aprovado());
    EXPECT_EQ((ModeloDeMensagem{Json{{"estado", nullptr}}}.estado()), u"PENDING");
    const ModeloDeMensagem m{Json{{"nome", "boas_vindas"},
                                  {"idioma", "pt_BR"},
                                  {"categoria", "marketing"},
                                  {"estado", "approved"},
                                  {"cabecalho", 7},
                                  {"rodape", "Até"},
                                  {"motivo", "x"}}};
    EXPECT_TRUE(m.aprovado());
    EXPECT_EQ(m.categoria(), u"MARKETING");
    EXPECT_EQ(m.cabecalho(), u"7");
    EXPECT_EQ(m.rodape(), u"Até");
    EXPECT_EQ(m.motivo(), u"x");
    EXPECT_EQ((ModeloDeMensagem{Json{{"estado", "rejected"}}}.estado()), u"REJECTED");
}
