#include "ui/mensagem/respostas_intercaladas.h"
#include "apoio/janela_de_teste.h"

#include "core/base/relogio.h"
#include "core/texto/contexto_interno.h"
#include "main/objetos_da_janela.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/tema.h"
#include "ui/mensagem/resposta_transmitida.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace message_view;

namespace {

AcaoDaIa acao(const QString& rotulo, std::optional<qint64> apos) {
    AcaoDaIa::Campos c;
    c.ferramenta = u"ler"_s;
    c.rotulo = rotulo;
    c.aposTexto = apos;
    return AcaoDaIa(c);
}

QStringList rotulos(const BlocoDeAcoesIntercaladas& b) {
    QStringList r;
    for (const auto& a : b.acoes)
        r.append(a.rotulo());
    return r;
}

TEST(BlocosDeAcoesIntercaladas, GroupsByClampedOffset) {
    const QList<AcaoDaIa> acoes{acao(u"a"_s, 5), acao(u"sem"_s, std::nullopt), acao(u"b"_s, 5),
                                acao(u"longe"_s, 999), acao(u"neg"_s, -3)};
    const QList<FerramentaEmCurso> emCurso{{5, u"  rodando  "_s}, {2, u"   "_s}, {-1, u"cedo"_s}};
    const auto grupos = blocosDeAcoesIntercaladas(acoes, emCurso, 10);
    ASSERT_EQ(grupos.size(), 3);
    EXPECT_EQ(grupos.at(0).posicao, 0);
    EXPECT_EQ(rotulos(grupos.at(0)), QStringList{u"neg"_s});
    EXPECT_EQ(grupos.at(0).emCurso, QStringList{u"cedo"_s});
    EXPECT_EQ(grupos.at(1).posicao, 5);
    EXPECT_EQ(rotulos(grupos.at(1)), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(grupos.at(1).emCurso, QStringList{u"rodando"_s});
    EXPECT_EQ(grupos.at(2).posicao, 10);
    EXPECT_EQ(rotulos(grupos.at(2)), (QStringList{u"sem"_s, u"longe"_s}));
    // A blank running label makes no group of its own.
    EXPECT_TRUE(blocosDeAcoesIntercaladas({}, {{3, u" "_s}}, 10).isEmpty());
}

TEST(TextoSemBibliografiaDuplicada, OnlyARepeatOfTheSourcesGoes) {
    const QList<WebSource> fontes{WebSource{u"t"_s, u"https://a.example"_s, {}, {}, {}, {}}};
    const QString corpo = u"Resposta.\n\n"_s;
    const struct {
        const char* nome;
        QString texto;
        QList<WebSource> fontes;
        QString esperado;
    } casos[] = {
        {"links under Fontes", corpo + u"Fontes:\n- https://a.example\n- [2] b"_s, fontes, u"Resposta."_s},
        {"heading marks before Referências", corpo + u"## Referências:\n1. exemplo.com.br"_s, fontes,
         u"Resposta."_s},
        {"text after the colon counts", corpo + u"Sources: [1] a.example"_s, fontes, u"Resposta."_s},
        {"no sources",
         corpo + u"Fontes:\n- https://a.example"_s,
         {},
         corpo + u"Fontes:\n- https://a.example"_s},
        {"no blank line before", u"Resposta.\nFontes:\n- https://a.example"_s, fontes,
         u"Resposta.\nFontes:\n- https://a.example"_s},
        {"a line without a mark", corpo + u"Fontes:\n- https://a.example\n- um livro"_s, fontes,
         corpo + u"Fontes:\n- https://a.example\n- um livro"_s},
        {"Fontes without a colon", corpo + u"Fontes\n- https://a.example"_s, fontes,
         corpo + u"Fontes\n- https://a.example"_s},
        {"heading alone", corpo + u"Fontes:"_s, fontes, corpo + u"Fontes:"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(textoSemBibliografiaDuplicada(c.texto, c.fontes), c.esperado) << c.nome;
}

TEST(TextoPublicoGuardado, ComputedOncePerTextAndBounded) {
    esquecerTextosPublicosParaTeste();
    const QString bruto = u"oi <lumora_contexto_interno tipo=x>segredo</lumora_contexto_interno>fim"_s;
    const QString a = textoPublicoGuardado(u"m1"_s, bruto);
    EXPECT_FALSE(a.contains(u"segredo"_s));
    // The same text gives the very same stored result.
    EXPECT_EQ(textoPublicoGuardado(u"m1"_s, bruto).constData(), a.constData());
}

// A streamed message's public text is kept from one build to the next and grown by the new
// piece alone; whatever the text does (grow, open and close an internal block, lose its end,
// get edited before its end and grow again), the result is the full cleaning of the text.
TEST(TextoPublicoGuardado, AGrowingTextGivesTheFullCleaningAtEveryStep) {
    esquecerTextosPublicosParaTeste();
    const QString paragrafo = u"Um parágrafo de resposta comum, com [um link](https://a.example) e `código`.\n\n"_s;
    QString bruto;
    QStringList passos;
    const auto crescer = [&](const QString& p) {
        bruto += p;
        passos << bruto;
    };
    for (int i = 0; i < 12; ++i)
        crescer(paragrafo);
    crescer(u"antes <lumora_con"_s);
    crescer(u"texto_interno tipo=\"x\">segredo"_s);
    crescer(u" ainda segredo"_s);
    crescer(u"</lumora_contexto_interno> depois"_s);
    for (int i = 0; i < 4; ++i)
        crescer(paragrafo);
    crescer(u"cor \x1b[31mvermelha\x1b[0m e fim\r\n"_s);
    crescer(paragrafo);
    // Taken back, then grown again.
    bruto.chop(40);
    passos << bruto;
    crescer(paragrafo);
    // Edited near the start (the same length), then grown: its end still matches the text
    // before, its start does not.
    bruto[10] = u'X';
    passos << bruto;
    crescer(u"mais"_s);
    bruto.replace(3, 5, u"ab"_s);
    crescer(paragrafo);
    for (const QString& t : std::as_const(passos))
        ASSERT_EQ(textoPublicoGuardado(u"m1"_s, t), contexto_interno::textoPublicoDoModelo(t)) << t.size();
    EXPECT_FALSE(textoPublicoGuardado(u"m1"_s, passos.last()).contains(u"segredo"_s));
    // Another message's text does not disturb this one's.
    EXPECT_EQ(textoPublicoGuardado(u"m2"_s, paragrafo), paragrafo);
    const QString maior = passos.last() + paragrafo;
    EXPECT_EQ(textoPublicoGuardado(u"m1"_s, maior), contexto_interno::textoPublicoDoModelo(maior));
}

// While the answer streams its text only grows at its end, and each piece is checked against
// the text before by its length and last characters; the finished text is compared whole, so
// a stored text that differs from what streamed anywhere (its middle, its end, its length)
// gives that text's full cleaning.
TEST(TextoPublicoGuardado, AStreamingTextIsCheckedByItsEndAndTheFinishedOneWhole) {
    const QString paragrafo =
        u"Um parágrafo de resposta comum, com [um link](https://a.example) e `código`.\n\n"_s;
    QString transmitido;
    for (int i = 0; i < 40; ++i)
        transmitido += paragrafo;
    QString meioTrocado = transmitido;
    meioTrocado.replace(paragrafo.size() * 20 + 3, 8, u"PARÁGRAF"_s);
    QString meioMaior = transmitido;
    meioMaior.insert(paragrafo.size() * 20, u"inserido "_s);
    const struct {
        const char* nome;
        QString final;
    } casos[] = {
        {"the same text", transmitido},
        {"a corrected end", transmitido.left(transmitido.size() - 10) + u"corrigido."_s},
        {"a shorter text", transmitido.left(transmitido.size() / 2)},
        {"a changed middle of the same length", meioTrocado},
        {"a longer middle", meioMaior},
        {"an internal block in the middle",
         transmitido.left(500) + u"<lumora_contexto_interno>segredo</lumora_contexto_interno>"_s +
             transmitido.mid(500)},
    };
    for (const auto& c : casos) {
        esquecerTextosPublicosParaTeste();
        QString bruto;
        for (int i = 0; i < 40; ++i) {
            bruto += paragrafo;
            ASSERT_EQ(textoPublicoGuardado(u"m1"_s, bruto, true),
                      contexto_interno::textoPublicoDoModelo(bruto))
                << c.nome << " " << i;
        }
        EXPECT_EQ(textoPublicoGuardado(u"m1"_s, c.final), contexto_interno::textoPublicoDoModelo(c.final))
            << c.nome;
    }
}

struct CorpoTeste : ::testing::Test {
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerMovimentoReduzido();
        servicos::movimentoReduzido().definir(true);
        apoio::refazerObjetosDaJanela();
        esquecerTextosPublicosParaTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        apoio::refazerMovimentoReduzido();
        apoio::refazerObjetosDaJanela();
    }
    static EntradasDoCorpo entradas(const QString& id, const QString& texto, QList<AcaoDaIa> acoes,
                                    bool vivo) {
        EntradasDoCorpo e;
        e.mensagemId = id;
        e.conversaId = u"c1"_s;
        e.texto = texto;
        e.acoes = std::move(acoes);
        e.transmitindo = vivo;
        e.densidade = u"comfortable"_s;
        e.estiloDosLinks = u"subtle"_s;
        return e;
    }
    static QStringList nomes(const CorpoDaResposta& c) {
        QStringList r;
        for (QWidget* w : c.componentes())
            r.append(w->objectName());
        return r;
    }
};

TEST_F(CorpoTeste, WithoutGroupsOneStretchKeepsItsReveal) {
    CorpoDaResposta c;
    c.definir(entradas(u"m1"_s, u"Olá"_s, {}, true));
    EXPECT_EQ(nomes(c), QStringList{u"m1:resposta"_s});
    auto* antes = c.componentes().first();
    c.definir(entradas(u"m1"_s, u"Olá, mundo"_s, {}, true));
    EXPECT_EQ(c.componentes().first(), antes);
    EXPECT_EQ(static_cast<RespostaTransmitida*>(antes)->textoEstavel(), u"Olá, mundo"_s);
}

// What a stretch draws, in order, whatever pieces it is cut into: the text of every block of
// its runs of text, and the class and plain text of every block drawn apart (code, tables).
QStringList desenhoDoTrecho(RespostaTransmitida* r) {
    QStringList d;
    for (VistaDoPedaco* v : r->pedacos())
        for (int i = 0; i < v->markdown()->layout()->count(); ++i) {
            QWidget* w = v->markdown()->layout()->itemAt(i)->widget();
            if (!w || w->isHidden()) continue;
            if (auto* t = qobject_cast<TextoRico*>(w)) {
                for (QTextBlock b = t->documento()->begin(); b.isValid(); b = b.next())
                    d << u"texto: "_s + b.text();
                continue;
            }
            d << QString::fromLatin1(w->metaObject()->className()) + u": "_s + w->property("textoSimples").toString();
        }
    return d;
}

// A long answer streamed delta by delta (an internal block opening and closing on the way,
// code, lists, formulas and tables, a code block still open at its end) ends drawing exactly
// the public text of the finished answer: the stretch holds it whole, its pieces, settled
// while it streamed and cut from the rest at its end, spell it in order, and they draw what
// the same answer finished from the start draws, block for block.
TEST_F(CorpoTeste, ALongStreamedAnswerEndsWithTheFinishedAnswersTextAndPieces) {
    QString bruto;
    for (int i = 0; i < 90; ++i) {
        bruto += u"## Seção %1\n\nUm parágrafo com **negrito**, `código` e [um link](https://a.example/%1), "
                 "longo o bastante para quebrar em mais de uma linha.\n\n- um item\n- outro item\n\n"_s.arg(i);
        if (i % 7 == 3) bruto += u"```cpp\nint soma(int a, int b) {\n\n    return a + b;\n}\n```\n\n"_s;
        if (i % 9 == 4) bruto += u"A área vale $x^2$ e\n\n$$\n\\int_0^1 x\\,dx\n\n= \\frac{1}{2}\n$$\n\n"_s;
        if (i % 11 == 5) bruto += u"| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n"_s;
        if (i == 40) bruto += u"<lumora_contexto_interno tipo=\"x\">não se mostra</lumora_contexto_interno>\n\n"_s;
    }
    bruto += u"```python\nprint('ainda aberto')\n\nx = 1"_s;
    CorpoDaResposta c;
    for (qsizetype n = 70; n < bruto.size(); n += 70)
        c.definir(entradas(u"m1"_s, bruto.left(n), {}, true));
    c.definir(entradas(u"m1"_s, bruto, {}, true));
    c.definir(entradas(u"m1"_s, bruto, {}, false));
    for (int i = 0; i < 200; ++i)
        QApplication::processEvents();

    const QString publico = contexto_interno::textoPublicoDoModelo(bruto);
    ASSERT_FALSE(publico.contains(u"não se mostra"_s));
    ASSERT_EQ(c.componentes().size(), 1);
    auto* r = qobject_cast<RespostaTransmitida*>(c.componentes().first());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->textoEstavel(), publico);
    const QStringList esperados = r->textosDasVistas();
    ASSERT_GT(esperados.size(), 1);
    EXPECT_EQ(esperados.join(QString()), publico);
    QStringList desenhados;
    for (VistaDoPedaco* v : r->pedacos())
        desenhados << v->texto();
    EXPECT_EQ(desenhados, esperados);

    CorpoDaResposta inteiro;
    inteiro.definir(entradas(u"m2"_s, bruto, {}, false));
    for (int i = 0; i < 200; ++i)
        QApplication::processEvents();
    auto* s = qobject_cast<RespostaTransmitida*>(inteiro.componentes().first());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->textoEstavel(), publico);
    // Unseen, a long answer keeps spaces for the pieces away from its end: all drawn here.
    s->quadros()->construirTodos();
    const QStringList desenho = desenhoDoTrecho(r);
    ASSERT_TRUE(desenho.contains(u"BlocoDeCodigo: print('ainda aberto')\n\nx = 1"_s)) << desenho.join(u'\n').toStdString();
    EXPECT_GE(desenho.filter(u"TabelaDaConversa"_s).size(), 8);
    const QStringList deUmaVez = desenhoDoTrecho(s);
    qsizetype difere = 0;
    while (difere < desenho.size() && difere < deUmaVez.size() && desenho.at(difere) == deUmaVez.at(difere))
        ++difere;
    EXPECT_EQ(desenho.size(), deUmaVez.size());
    EXPECT_EQ(difere, desenho.size()) << "streamed: " << desenho.mid(difere, 3).join(u" | "_s).toStdString()
                                      << "\nat once: " << deUmaVez.mid(difere, 3).join(u" | "_s).toStdString();
}

TEST_F(CorpoTeste, GroupAtZeroComesFirstThenTheWholeTextAsTail) {
    CorpoDaResposta c;
    c.definir(entradas(u"m1"_s, u"Texto inteiro"_s, {acao(u"ler"_s, 0)}, false));
    EXPECT_EQ(nomes(c), (QStringList{u"ferramentas-0"_s, u"texto-cauda-0"_s}));
    // Groups all at the end: the pieces, then the groups, no tail.
    CorpoDaResposta d;
    d.definir(entradas(u"m2"_s, u"abc"_s, {acao(u"x"_s, 3)}, false));
    EXPECT_EQ(nomes(d), (QStringList{u"texto-0-3"_s, u"ferramentas-0"_s}));
    EXPECT_EQ(EscopoDaSanfona::de(d.componentes().last()), u"m2#ferramentas-0"_s);
}

TEST_F(CorpoTeste, EarlierPiecesAndFinishedGroupsAreTheSameObjectsAcrossTicks) {
    CorpoDaResposta c;
    QString texto = u"Primeiro trecho. Segundo trecho."_s;
    const QList<AcaoDaIa> acoes{acao(u"um"_s, 16), acao(u"dois"_s, 32)};
    c.definir(entradas(u"m1"_s, texto, acoes, true));
    ASSERT_EQ(nomes(c),
              (QStringList{u"texto-0-16"_s, u"ferramentas-0"_s, u"texto-16-32"_s, u"ferramentas-1"_s}));
    QPointer<QWidget> trecho = c.componentes().at(0);
    QPointer<QWidget> grupo = c.componentes().at(1);
    QPointer<QWidget> ultimo = c.componentes().at(3);
    // The piece before a group is never drawn as streaming.
    EXPECT_FALSE(static_cast<RespostaTransmitida*>(trecho.data())->entradas().emTransmissao);
    for (int i = 0; i < 5; ++i) {
        texto += u" mais"_s;
        c.definir(entradas(u"m1"_s, texto, acoes, true));
        QApplication::processEvents();
        ASSERT_TRUE(trecho && grupo);
        EXPECT_EQ(c.componentes().at(0), trecho.data());
        EXPECT_EQ(c.componentes().at(1), grupo.data());
        // The last group and the tail are drawn anew; the tail streams.
        EXPECT_EQ(c.componentes().last()->objectName(), u"texto-cauda-32"_s);
        EXPECT_TRUE(static_cast<RespostaTransmitida*>(c.componentes().last())->entradas().emTransmissao);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ultimo);
    // The end of streaming changes the signature: every piece is drawn again.
    c.definir(entradas(u"m1"_s, texto, acoes, false));
    EXPECT_NE(c.componentes().at(0), trecho.data());
}

TEST_F(CorpoTeste, NinthMessageEvictsTheLeastRecentlyUsed) {
    std::vector<std::unique_ptr<CorpoDaResposta>> corpos;
    for (int i = 0; i < 9; ++i) {
        corpos.push_back(std::make_unique<CorpoDaResposta>());
        corpos.back()->definir(entradas(u"m"_s + QString::number(i), u"ab"_s, {acao(u"x"_s, 1)}, false));
    }
    EXPECT_EQ(servicos_ui::blocosCongelados().quantas(), message_view::maximoDeMensagensCongeladas);
    EXPECT_FALSE(servicos_ui::blocosCongelados().tem(u"m0"_s));
    EXPECT_TRUE(servicos_ui::blocosCongelados().tem(u"m8"_s));
    // The evicted message's next build draws its pieces anew.
    QPointer<QWidget> antes = corpos.front()->componentes().first();
    corpos.front()->definir(entradas(u"m0"_s, u"ab"_s, {acao(u"x"_s, 1)}, false));
    EXPECT_NE(corpos.front()->componentes().first(), antes.data());
}

TEST_F(CorpoTeste, TheScreensBuilderDrawsGroupsWithWhatIsWrittenNow) {
    QList<std::pair<QStringList, bool>> chamadas;
    EntradasDoCorpo e = entradas(u"m1"_s, u"abcdef"_s, {acao(u"a"_s, 2)}, true);
    e.ferramentasIntercaladas = {{4, u"editar"_s}};
    e.escrevendoAgora = Json::object({{"arquivo", "x.cpp"}});
    e.construirFerramentas = [&](const QList<AcaoDaIa>& acoes, const QStringList& emCurso,
                                 const std::optional<Json>& escrevendo) -> QWidget* {
        QStringList r;
        for (const auto& a : acoes)
            r.append(a.rotulo());
        chamadas.append({r + emCurso, escrevendo.has_value()});
        return new QLabel(u"grupo"_s);
    };
    CorpoDaResposta c;
    c.definir(e);
    ASSERT_EQ(chamadas.size(), 2);
    EXPECT_EQ(chamadas.at(0), std::make_pair(QStringList{u"a"_s}, false));
    EXPECT_EQ(chamadas.at(1), std::make_pair(QStringList{u"editar"_s}, true));
}

// A group's content that takes new state in place, counting what it was given.
class GrupoQueSegue : public QLabel, public ConteudoDeFerramentas {
public:
    void redefinir(const QList<AcaoDaIa>& acoes, const QStringList& emCurso,
                   const std::optional<Json>& escrevendo) override {
        recebidos << QString::number(acoes.size()) + u'|' + emCurso.join(u',') + u'|' +
                         (escrevendo ? QString::fromStdString(escrevendo->dump()) : u"-"_s);
    }
    QStringList recebidos;
};

TEST_F(CorpoTeste, ARunningGroupTakesItsNewStateInPlace) {
    int construidos = 0;
    QList<QPointer<GrupoQueSegue>> grupos;
    EntradasDoCorpo e = entradas(u"m1"_s, u"abcdef"_s, {}, true);
    e.ferramentasIntercaladas = {{4, u"escrever"_s}};
    e.escrevendoAgora = Json::object({{"arquivo", "x.cpp"}, {"linhas", 10}});
    e.construirFerramentas = [&](const QList<AcaoDaIa>&, const QStringList&,
                                 const std::optional<Json>&) -> QWidget* {
        ++construidos;
        auto* g = new GrupoQueSegue;
        grupos << g;
        return g;
    };
    CorpoDaResposta c;
    c.definir(e);
    ASSERT_EQ(construidos, 1);
    QWidget* escopo = c.findChild<EscopoDaSanfona*>();
    ASSERT_TRUE(escopo);
    // More lines written, then the tool done: the same card hears both.
    e.escrevendoAgora = Json::object({{"arquivo", "x.cpp"}, {"linhas", 40}});
    e.texto = u"abcdefgh"_s;
    c.definir(e);
    EXPECT_EQ(construidos, 1);
    EXPECT_EQ(c.findChild<EscopoDaSanfona*>(), escopo);
    e.ferramentasIntercaladas.clear();
    e.escrevendoAgora.reset();
    e.acoes = {acao(u"escrever"_s, 4)};
    c.definir(e);
    EXPECT_EQ(construidos, 1);
    ASSERT_TRUE(grupos.first());
    EXPECT_EQ(grupos.first()->recebidos,
              (QStringList{u"0|escrever|{\"arquivo\":\"x.cpp\",\"linhas\":40}"_s, u"1||-"_s}));
    // Drawn for one theme, the card is made again for another.
    e.escuro = !e.escuro;
    c.definir(e);
    EXPECT_EQ(construidos, 2);
}

} // namespace
