#include "core/app_state/servicos.h"
#include "ui/chat/mencoes_compositor.h"

#include "apoio/captura.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/estado_apoio.h"
#include "core/base/erros.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/projetos/casa_lumora.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

MencaoPrompt mencao(TipoMencao tipo, const QString& valor, const QString& rotulo = {},
                    const QString& caminho = {}, const QString& raiz = {}) {
    return MencaoPrompt{tipo, valor, rotulo.isEmpty() ? valor : rotulo, caminho, QString(), raiz};
}

QStringList chaves(const QList<MencaoPrompt>& mencoes) {
    QStringList c;
    for (const MencaoPrompt& m : mencoes)
        c << m.chave();
    return c;
}

void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

ContentPart documento(const QString& caminho, const QString& nome = {}) {
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.path = caminho;
    if (!nome.isEmpty()) c.nome = nome;
    return ContentPart(c);
}

class Mencoes : public TurnoDoDono {
protected:
    void TearDown() override {
        LeitorDePagina::definirRedeParaTeste({});
        TurnoDoDono::TearDown();
    }
    // A local project of this device at `projeto`.
    Conversation comProjeto(const QString& id) {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = projeto.path();
        p.dono = Projetos::esteAparelho();
        servicos::projetos().registrar(p);
        Conversation c = nova(id);
        c.projeto = u"app"_s;
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    // Runs the preparation and gives the failure's message (empty when it succeeded).
    QString falha(const std::optional<Conversation>& c, const QList<MencaoPrompt>& m,
                  const QList<ContentPart>& candidatos = {}) {
        try {
            aguardar(mencoes_compositor::prepararMencoes(estado().sessaoDaConta(), c, candidatos, m, u"pergunta"_s));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    static QString contexto(const ContentPart& parte) {
        const Json j = json::ler(parte.text().value_or(QString()));
        return json::qs(j.at("contexto"));
    }
    QTemporaryDir projeto;
};

} // namespace

TEST(EntradaComMencoesRegras, OneChipPerKeyAtMostEightAndClearEmptiesAll) {
    apoio::abrirStoreDeTeste();
    tema::aplicar(tema::Modo::claro, 1.0);
    EntradaComMencoes entrada;
    QSignalSpy mudou(&entrada, &EntradaComMencoes::mudou);
    const MencaoPrompt arquivo = mencao(TipoMencao::arquivo, u"src/app.c"_s, {}, u"src/app.c"_s, u"/p"_s);
    entrada.adicionar(arquivo);
    entrada.adicionar(arquivo);
    EXPECT_EQ(entrada.mencoes().size(), 1);
    EXPECT_EQ(mudou.count(), 1);
    // A symbol of the same file is another reference.
    entrada.adicionar(MencaoPrompt{TipoMencao::simbolo, u"src/app.c#main"_s, u"main"_s, u"src/app.c"_s,
                                   u"main"_s, u"/p"_s});
    for (int i = 0; i < 10; ++i)
        entrada.adicionar(mencao(TipoMencao::url, u"https://exemplo.com/"_s + QString::number(i)));
    EXPECT_EQ(entrada.mencoes().size(), 8);
    EXPECT_EQ(entrada.mencoes().last().valor, u"https://exemplo.com/5"_s);

    ChipsDeMencoes chips(&entrada);
    chips.resize(700, 120);
    chips.show();
    int chipsMostrados = 0;
    for (const QFrame* f : chips.findChildren<QFrame*>())
        chipsMostrados += f->objectName().startsWith(u"mencao:"_s);
    EXPECT_EQ(chipsMostrados, 8);
    // Eight chips do not fit one row of 700 px: they wrap (4 px apart, rows 2 px apart) and
    // the row never asks for more than its widest chip.
    QList<const QFrame*> fichas;
    for (const QFrame* f : chips.findChildren<QFrame*>())
        if (f->objectName().startsWith(u"mencao:"_s)) fichas << f;
    std::sort(fichas.begin(), fichas.end(), [](const QFrame* a, const QFrame* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    int maisLarga = 0;
    for (const QFrame* f : fichas) {
        EXPECT_LE(f->geometry().right(), 700 - 10) << f->objectName().toStdString();
        maisLarga = std::max(maisLarga, f->minimumSizeHint().width());
    }
    EXPECT_GT(fichas.last()->y(), fichas.first()->y()) << "the chips wrapped";
    EXPECT_LE(chips.minimumSizeHint().width(), maisLarga + 20);
    for (qsizetype i = 1; i < fichas.size(); ++i) {
        if (fichas[i]->y() == fichas[i - 1]->y())
            EXPECT_EQ(fichas[i]->x() - fichas[i - 1]->geometry().right() - 1, 4);
        else
            EXPECT_EQ(fichas[i]->y() - fichas[i - 1]->geometry().bottom() - 1, 2);
    }
    EXPECT_GT(chips.heightForWidth(300), chips.heightForWidth(700));
    auto* fechar = chips.findChild<QToolButton*>(u"remover-mencao:arquivo:src/app.c"_s);
    ASSERT_TRUE(fechar);
    EXPECT_EQ(fechar->parentWidget()->toolTip(), u"src/app.c"_s);
    apoio::salvarCaptura(&chips, u"chips_de_mencoes_claro"_s);
    QTest::mouseClick(fechar, Qt::LeftButton);
    EXPECT_EQ(entrada.mencoes().size(), 7);
    EXPECT_EQ(chaves(entrada.mencoes()).first(), u"simbolo:src/app.c#main"_s);

    tema::aplicar(tema::Modo::escuro, 1.0);
    QCoreApplication::processEvents();
    apoio::salvarCaptura(&chips, u"chips_de_mencoes_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);

    const QList<MencaoPrompt> guardadas = entrada.mencoes();
    entrada.definirTexto(u"texto"_s);
    entrada.clear();
    EXPECT_TRUE(entrada.mencoes().isEmpty());
    EXPECT_TRUE(entrada.texto().isEmpty());
    const int antes = mudou.count();
    entrada.restaurar(guardadas);
    EXPECT_EQ(mudou.count(), antes + 1);
    EXPECT_EQ(entrada.mencoes().size(), 7);
}

TEST_F(Mencoes, SourcesAreOtherConversationsOfTheAccountDocumentsAndPublicLinks) {
    Conversation aberta = nova(u"aberta"_s);
    Conversation irma = nova(u"irma"_s);
    irma.title = u"Roteiro de viagem"_s;
    Conversation deFundo = nova(u"fundo"_s);
    deFundo.segundoPlano = true;
    Conversation alheia = conversa(u"alheia"_s);
    alheia.conta = u"outra"_s;
    estado().lista().definirConversasParaTeste({aberta, irma, deFundo, alheia});
    EXPECT_TRUE(mencoes_compositor::fontesDeMencoes(estado().lista(), std::nullopt, {}, {}).isEmpty());

    const qint64 agora = app_state::nowMs();
    Message antiga = usuario(aberta.id, u"veja https://antigo.exemplo.com/a"_s, agora - 10);
    antiga.parts << documento(u"/bib/relatorio.pdf"_s, u"Relatório.pdf"_s);
    Message nova1 = usuario(aberta.id,
                            u"links: https://exemplo.com/a, https://exemplo.com/b. (https://exemplo.com/c) "
                            u"https://exemplo.com/busca?q=1 http://127.0.0.1:8080/x https://exemplo.com/a"_s,
                            agora);
    nova1.parts << documento(u"/bib/sem-nome.txt"_s);
    const QList<MencaoPrompt> fontes = mencoes_compositor::fontesDeMencoes(
        estado().lista(), aberta, {antiga, nova1}, {documento(u"/bib/pendente.md"_s, u"pendente.md"_s)});
    EXPECT_EQ(chaves(fontes),
              (QStringList{u"conversa:irma"_s, u"documento:/bib/sem-nome.txt"_s,
                           u"documento:/bib/relatorio.pdf"_s, u"documento:/bib/pendente.md"_s,
                           u"url:https://exemplo.com/a"_s, u"url:https://exemplo.com/b"_s,
                           u"url:https://exemplo.com/c"_s, u"url:https://antigo.exemplo.com/a"_s}));
    EXPECT_EQ(fontes[0].rotulo, u"Roteiro de viagem"_s);
    EXPECT_EQ(fontes[1].rotulo, u"sem-nome.txt"_s);
    EXPECT_EQ(fontes[2].rotulo, u"Relatório.pdf"_s);
}

TEST_F(Mencoes, OnlyTheLastCharactersOfALongMessageAreSearchedForLinks) {
    const Conversation aberta = nova(u"aberta"_s);
    const QString cedo = u"https://cedo.exemplo.com/x "_s;
    const QString tarde = u" https://tarde.exemplo.com/y"_s;
    const QString texto = cedo + QString(70'000 - cedo.size() - tarde.size(), u'.') + tarde;
    ASSERT_EQ(texto.size(), 70'000);
    const QList<MencaoPrompt> fontes = mencoes_compositor::fontesDeMencoes(
        estado().lista(), aberta, {usuario(aberta.id, texto, app_state::nowMs())}, {});
    EXPECT_EQ(chaves(fontes), QStringList{u"url:https://tarde.exemplo.com/y"_s});
}

TEST_F(Mencoes, RefusalsBeforeAnythingIsRead) {
    EXPECT_TRUE(
        aguardar(mencoes_compositor::prepararMencoes(estado().sessaoDaConta(), std::nullopt, {}, {}, u"x"_s)).isEmpty());
    const MencaoPrompt url = mencao(TipoMencao::url, u"https://exemplo.com/x"_s);
    EXPECT_EQ(falha(std::nullopt, {url}), u"Selecione uma conversa."_s);
    Conversation alheia = conversa(u"alheia"_s);
    alheia.conta = u"outra"_s;
    EXPECT_EQ(falha(alheia, {url}), u"Referência bloqueada."_s);
    const Conversation minha = nova(u"minha"_s);
    EXPECT_EQ(falha(minha, {mencao(TipoMencao::url, u"https://exemplo.com/busca?q=1"_s)}),
              u"Referência bloqueada."_s);
    EXPECT_EQ(falha(minha, {mencao(TipoMencao::url, u"http://localhost:43871/"_s)}),
              u"Referência bloqueada."_s);
    EXPECT_EQ(falha(minha, {mencao(TipoMencao::arquivo, u"a.c"_s, {}, u"a.c"_s, u"/x"_s)}),
              u"As menções de arquivos exigem um projeto neste aparelho."_s);
    QList<MencaoPrompt> nove;
    for (int i = 0; i < 9; ++i)
        nove << mencao(TipoMencao::conversa, u"c"_s + QString::number(i));
    EXPECT_THROW(aguardar(mencoes_compositor::prepararMencoes(estado().sessaoDaConta(), minha, {}, nove, u"x"_s)),
                 json::ErroDeFormato);
}

TEST_F(Mencoes, AConversationGivesItsLastTwelvePromptsAndAnswersOldestFirst) {
    const Conversation minha = nova(u"minha"_s);
    const Conversation outra = nova(u"outra"_s);
    aguardar(servicos::db().upsertConversation(minha));
    aguardar(servicos::db().upsertConversation(outra));
    const qint64 t0 = app_state::nowMs();
    for (int i = 0; i < 15; ++i) {
        Message m = usuario(outra.id, u"msg "_s + QString::number(i), t0 + i);
        if (i % 2) m.role = u"assistant"_s;
        if (i == 13) m.role = u"system"_s;
        aguardar(servicos::db().upsertMessage(m));
    }
    const QList<ContentPart> partes = aguardar(mencoes_compositor::prepararMencoes(
        estado().sessaoDaConta(), minha, {}, {mencao(TipoMencao::conversa, outra.id, u"Outra"_s)}, u"resuma"_s));
    ASSERT_EQ(partes.size(), 1);
    EXPECT_EQ(partes[0].type(), u"mencao"_s);
    const QString c = contexto(partes[0]);
    EXPECT_TRUE(c.startsWith(u"[conversa: Outra]\n"_s)) << c.toStdString();
    EXPECT_FALSE(c.contains(u"msg 1\n"_s));
    EXPECT_FALSE(c.contains(u"msg 13"_s));
    for (const char* esperado : {"user: msg 2", "assistant: msg 3", "user: msg 12", "user: msg 14"})
        EXPECT_TRUE(c.contains(QString::fromUtf8(esperado))) << esperado;
    EXPECT_LT(c.indexOf(u"msg 2"_s), c.indexOf(u"msg 14"_s));

    Conversation alheia = conversa(u"alheia"_s);
    alheia.conta = u"outra-conta"_s;
    aguardar(servicos::db().upsertConversation(alheia));
    EXPECT_EQ(falha(minha, {mencao(TipoMencao::conversa, alheia.id)}), u"Referência bloqueada."_s);
    EXPECT_EQ(falha(minha, {mencao(TipoMencao::conversa, u"nao-existe"_s)}), u"Referência bloqueada."_s);
}

TEST_F(Mencoes, ProjectFilesFoldersAndTheRootCheck) {
    const QDir raiz(projeto.path());
    escrever(raiz.filePath(u"src/app.c"_s), "int principal() { return 0; }\n");
    for (int i = 0; i < 45; ++i)
        escrever(raiz.filePath(u"src/gerados/g%1.c"_s.arg(i, 2, 10, QChar(u'0'))), "x\n");
    escrever(raiz.filePath(u"src/.env"_s), "SEGREDO=1\n");
    const Conversation c = comProjeto(u"proj"_s);

    const MencaoPrompt arquivo =
        mencao(TipoMencao::arquivo, u"src/app.c"_s, {}, u"src/app.c"_s, projeto.path());
    const MencaoPrompt pasta =
        mencao(TipoMencao::pasta, u"src"_s, u"src/"_s, u"src"_s, projeto.path() + u"/"_s);
    const QList<ContentPart> partes =
        aguardar(mencoes_compositor::prepararMencoes(estado().sessaoDaConta(), c, {}, {arquivo, pasta}, u"principal"_s));
    ASSERT_EQ(partes.size(), 2);
    EXPECT_TRUE(contexto(partes[0]).contains(u"int principal()"_s));
    const QString listagem = contexto(partes[1]);
    EXPECT_TRUE(listagem.contains(u"src/app.c"_s));
    EXPECT_FALSE(listagem.contains(u".env"_s));
    // Files only, at most 40.
    EXPECT_FALSE(listagem.contains(u"src/gerados\n"_s));
    EXPECT_EQ(listagem.count(u"src/gerados/g"_s), 39);

    EXPECT_EQ(
        falha(c, {mencao(TipoMencao::arquivo, u"src/app.c"_s, {}, u"src/app.c"_s, u"/outro/projeto"_s)}),
        u"Referência fora do projeto."_s);
    EXPECT_EQ(falha(c, {mencao(TipoMencao::arquivo, u"src/app.c"_s, {}, u"src/app.c"_s, QString())}),
              u"Referência fora do projeto."_s);
    EXPECT_EQ(falha(c, {mencao(TipoMencao::arquivo, u".git/config"_s, {}, u".git/config"_s, projeto.path())}),
              u"Referência bloqueada."_s);
    EXPECT_EQ(
        falha(c, {mencao(TipoMencao::arquivo, u"nao/existe.c"_s, {}, u"nao/existe.c"_s, projeto.path())}),
        u"Não foi possível ler a referência."_s);
}

TEST_F(Mencoes, DocumentsAreReadOnlyFromThisDevicesLibrary) {
    const Conversation c = nova(u"doc"_s);
    const QString naBiblioteca =
        QDir(casa_lumora::pastaLocalDaBiblioteca(u"documentos"_s)).filePath(u"notas.txt"_s);
    escrever(naBiblioteca, "Chave: -----BEGIN PRIVATE KEY-----\nabc\n-----END PRIVATE KEY-----\nfim\n");
    const QString fora = QDir(projeto.path()).filePath(u"segredo.txt"_s);
    escrever(fora, "não deveria sair\n");

    const QList<ContentPart> partes = aguardar(mencoes_compositor::prepararMencoes(
        estado().sessaoDaConta(), c, {documento(naBiblioteca, u"notas.txt"_s)},
        {mencao(TipoMencao::documento, naBiblioteca, u"notas.txt"_s)}, u"x"_s));
    ASSERT_EQ(partes.size(), 1);
    EXPECT_TRUE(contexto(partes[0]).contains(u"fim"_s));
    EXPECT_FALSE(contexto(partes[0]).contains(u"abc"_s));

    // A synced "doc" part naming any other file is refused, as is a path no candidate has.
    EXPECT_EQ(falha(c, {mencao(TipoMencao::documento, fora)}, {documento(fora)}), u"Referência bloqueada."_s);
    EXPECT_EQ(falha(c, {mencao(TipoMencao::documento, naBiblioteca)}), u"Referência bloqueada."_s);
}

TEST_F(Mencoes, APageIsReadThroughThePageToolAndAFailedReadIsReported) {
    apoio::ServidorSimulado site;
    apoio::Roteiro pagina;
    pagina.tipo = "text/html; charset=utf-8";
    pagina.corpo =
        "<html><head><style>p{}</style><script>alert(1)</script></head>"
        "<body><h1>Receitas</h1><p>Bolo de fub&aacute; e caf&eacute; &amp; leite</p></body></html>";
    site.roteirizar("GET", u"/receita"_s, pagina);
    site.roteirizar("GET", u"/sumiu"_s, apoio::Roteiro::json(404, "{}"));
    // The stand-in plays a public site: its name resolves to a public address and the
    // connection to that address reaches the loopback server.
    LeitorDePagina::definirRedeParaTeste(
        {[](QString) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; },
         [porta = site.porta()](QHostAddress, quint16) {
             return std::pair{QHostAddress::LocalHost, porta};
         }});
    const Conversation c = nova(u"web"_s);
    const QList<ContentPart> partes = aguardar(mencoes_compositor::prepararMencoes(
        estado().sessaoDaConta(), c, {}, {mencao(TipoMencao::url, u"http://receitas.exemplo.com/receita"_s)}, u"bolo"_s));
    ASSERT_EQ(partes.size(), 1);
    const QString texto = contexto(partes[0]);
    EXPECT_TRUE(texto.contains(u"Receitas"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"& leite"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"alert"_s));
    ASSERT_EQ(site.pedidosEm(u"/receita"_s).size(), 1);
    EXPECT_EQ(site.pedidosEm(u"/receita"_s).first().cabecalho("host"), "receitas.exemplo.com");

    EXPECT_EQ(falha(c, {mencao(TipoMencao::url, u"http://receitas.exemplo.com/sumiu"_s)}),
              u"Não foi possível ler a referência."_s);

    // A name that resolves to this computer is never fetched.
    LeitorDePagina::definirRedeParaTeste(
        {[](QString) { return QList<QHostAddress>{QHostAddress::LocalHost}; }, {}});
    site.limparPedidos();
    EXPECT_EQ(falha(c, {mencao(TipoMencao::url, u"http://receitas.exemplo.com/receita"_s)}),
              u"Não foi possível ler a referência."_s);
    EXPECT_TRUE(site.pedidos().isEmpty());
}

TEST_F(Mencoes, AnAccountSwitchDuringTheSendFailsIt) {
    const Conversation minha = nova(u"minha"_s);
    aguardar(servicos::db().upsertConversation(minha));
    apoio::ServidorSimulado site;
    site.roteirizar("GET", u"/lento"_s, [](const apoio::PedidoGravado&) {
        // The account changes while the page is being read.
        apoio::aguardar(servicos::store().setContaLocal(u"outra"_s));
        apoio::Roteiro r;
        r.tipo = "text/plain";
        r.corpo = "conteúdo";
        return r;
    });
    LeitorDePagina::definirRedeParaTeste(
        {[](QString) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; },
         [porta = site.porta()](QHostAddress, quint16) {
             return std::pair{QHostAddress::LocalHost, porta};
         }});
    EXPECT_EQ(falha(minha, {mencao(TipoMencao::url, u"http://lento.exemplo.com/lento"_s)}),
              u"A conta mudou durante o envio."_s);
}
