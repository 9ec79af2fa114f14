/*
 * Checks what faixaDe makes of the open conversation, the project registry and the terminals: a
 * context, labels for project, place and stage, or no strip at all. Some tests call faixaDe
 * directly, others show a ChipsDeContexto and read or click its pills. The fixture's abrir is the
 * way in: it stores a conversation, makes it the open one and announces the change, so function
 * and widget see the same state. Terminals, projects and the work area are shared services, so
 * leftovers are cleared before they can colour a later result.
 */
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "ui/chat/chips_de_contexto.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/largura.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "core/app_state/servicos.h"

#include <QTemporaryDir>
#include <QTest>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

class FaixaDoChat : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        // A terminal left open could still carry a host for a conversation id used again here, and
        // that host changes the place label.
        apoio::aguardar(servicos::terminais().fecharTodos());
        apoio::refazerAreaTrabalho();
    }
    void TearDown() override {
        // Terminals and work area are dealt with while the base fixture's state is still up, so
        // the base TearDown comes last.
        apoio::aguardar(servicos::terminais().fecharTodos());
        apoio::refazerAreaTrabalho();
        TurnoDoDono::TearDown();
    }
    void abrir(Conversation c, QList<Message> mensagens = {}) {
        // The database gets the conversation first, then the messages that name it. Each message
        // brings its own conversation id, which abrir does not set, so callers must use the id of
        // c.
        aguardar(servicos::db().upsertConversation(c));
        for (const Message& m : mensagens)
            aguardar(servicos::db().upsertMessage(m));
        estado().conversaAberta().mudarAtual(c);
        // Replaces the open list whole, so leaving mensagens out empties it even when the previous
        // conversation had messages.
        estado().conversaAberta().mudarMensagens(mensagens);
        avisarMudancaDosServicos();
        girar();
    }
    static Projeto projeto(const QString& nome, const QString& onde, const QString& apelido = {}) {
        Projeto p;
        p.nome = nome;
        p.onde = onde;
        p.caminho = u"/srv/"_s + nome;
        // Every ssh project gets the same host and a local one gets none, so a test with two
        // servers must change one of them. The path is only a name and need not exist on disk.
        p.host = onde == u"ssh"_s ? u"10.0.0.5"_s : QString();
        p.apelido = apelido;
        return p;
    }
    // The codigo flag is what turns the strip to the vibeCoding context; an empty projeto means
    // that no project is bound yet.
    static Conversation codigo(const QString& id, const QString& projeto = {}) {
        Conversation c = nova(id);
        c.codigo = true;
        c.projeto = projeto;
        return c;
    }
};

} // namespace

TEST_F(FaixaDoChat, WhereTheCodeRunsAndWhichProject) {
    struct Caso {
        const char* nome;
        Projeto projeto;
        bool atual; // the registry's current project, else only linked to the conversation
        const char* lugar;
    };
    // A local project reads "Neste aparelho"; an ssh one reads its apelido, or "Remoto" when that
    // is empty. The last case is never made current, so its labels must come from the link in the
    // conversation.
    const QList<Caso> casos = {
        {"local", projeto(u"site"_s, u"local"_s), true, "Neste aparelho"},
        {"ssh sem apelido", projeto(u"api"_s, u"ssh"_s), true, "Remoto"},
        {"ssh com apelido", projeto(u"loja"_s, u"ssh"_s, u"Servidor da loja"_s), true, "Servidor da loja"},
        {"só vinculado", projeto(u"docs"_s, u"local"_s), false, "Neste aparelho"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts with an empty registry. Otherwise "só vinculado" would run with loja
        // still current from the case before and would not test the link alone.
        objetosDaRaiz().refazerProjetosParaTeste();
        servicos::projetos().registrar(c.projeto);
        if (c.atual) servicos::projetos().irPara(c.projeto.nome);
        // The case name goes into the id, so no two cases share a conversation or its terminal.
        abrir(codigo(u"c-"_s + QString::fromUtf8(c.nome), c.projeto.nome));
        const std::optional<FaixaDeTrabalho> f = chips_de_contexto::faixaDe(
            estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->contexto, ContextoVisual::vibeCoding);
        EXPECT_EQ(f->rotuloDoProjeto, c.projeto.nome);
        EXPECT_EQ(f->rotuloDoLugar, QString::fromUtf8(c.lugar));
        EXPECT_EQ(f->rotuloDaEtapa, u"Pronto"_s);
    }
    // The conversation's terminal aimed at an SSH server makes a local project's work remote.
    objetosDaRaiz().refazerProjetosParaTeste();
    servicos::projetos().registrar(projeto(u"site"_s, u"local"_s));
    servicos::projetos().irPara(u"site"_s);
    abrir(codigo(u"t"_s, u"site"_s));
    // The terminal is found by the conversation's id. faixaDe reads its host at the time of the
    // call, so no announcement is needed after this direct change.
    servicos::terminais().de(u"t"_s)->host = u"10.0.0.9"_s;
    EXPECT_EQ(
        chips_de_contexto::faixaDe(estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno())
            ->rotuloDoLugar,
        u"Remoto"_s);

    // The nickname is the terminal's server's, not the current project's.
    objetosDaRaiz().refazerProjetosParaTeste();
    Projeto loja = projeto(u"loja"_s, u"ssh"_s, u"Servidor da loja"_s);
    Projeto banco = projeto(u"banco"_s, u"ssh"_s, u"Banco de dados"_s);
    // Without a host of its own banco would have the same one as loja, and a lookup by host could
    // not tell them apart.
    banco.host = u"10.0.0.7"_s;
    servicos::projetos().registrar(loja);
    servicos::projetos().registrar(banco);
    servicos::projetos().irPara(u"loja"_s);
    abrir(codigo(u"t2"_s, u"loja"_s));
    // The terminal has not been aimed at a server yet, so the label comes from the project, loja.
    EXPECT_EQ(
        chips_de_contexto::faixaDe(estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno())
            ->rotuloDoLugar,
        u"Servidor da loja"_s);
    // The host now matches banco, and its nickname wins although loja is both current and bound to
    // the conversation.
    servicos::terminais().de(u"t2"_s)->host = u"10.0.0.7"_s;
    EXPECT_EQ(
        chips_de_contexto::faixaDe(estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno())
            ->rotuloDoLugar,
        u"Banco de dados"_s);
    // No registered project has this host. The label falls back to "Remoto" instead of borrowing
    // loja's nickname, which would name the wrong server.
    servicos::terminais().de(u"t2"_s)->host = u"10.0.0.8"_s;
    EXPECT_EQ(
        chips_de_contexto::faixaDe(estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno())
            ->rotuloDoLugar,
        u"Remoto"_s);
}

TEST_F(FaixaDoChat, ChatAndZuShowNoPlaceAndTheStripHidesBeforeTheStart) {
    abrir(nova(u"chat"_s), {usuario(u"chat"_s, u"oi"_s, 1)});
    std::optional<FaixaDeTrabalho> f =
        chips_de_contexto::faixaDe(estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->contexto, ContextoVisual::chatAgent);
    // Project and place are optional and stay unset here, which is different from holding an empty
    // text.
    EXPECT_FALSE(f->rotuloDoProjeto);
    EXPECT_FALSE(f->rotuloDoLugar);

    // No conversation and no mode chosen: the empty screen asks first.
    estado().conversaAberta().fechar();
    estado().conversaAberta().mudarMensagens(QList<Message>{});
    avisarMudancaDosServicos();
    EXPECT_FALSE(
        chips_de_contexto::faixaDe(estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno()));

    // A companion's conversation shows nothing until its first message.
    Conversation dela = nova(u"comp"_s);
    dela.origem = u"sinapse"_s;
    abrir(dela);
    QWidget janela;
    // Owned by janela, so it goes away with that window at the end of the test.
    auto* chips = new ChipsDeContexto(estado().conversaAberta(), estado().ajustes(), estado().motor(),
                                      estado().sessoesDoTurno(), &janela);
    janela.resize(700, 80);
    janela.show();
    girar();
    // The parent window is shown by now, so the strip is hidden by its own choice.
    EXPECT_FALSE(chips->isVisible());
    // The same conversation is opened again with one message. The running widget has to pick this
    // up from the announcement in abrir; it is not rebuilt.
    abrir(dela, {usuario(u"comp"_s, u"oi"_s, 1)});
    EXPECT_TRUE(chips->isVisible());
}

TEST_F(FaixaDoChat, ACodeChatWithoutAProjectWaitsAndItsStageOpensTheChooser) {
    // The chooser opens only a folder that is there.
    QTemporaryDir pasta;
    Projeto site = projeto(u"site"_s, u"local"_s);
    site.caminho = pasta.path();
    // Registered but neither made current nor bound, so the chooser has a row to offer while the
    // conversation still has no project.
    servicos::projetos().registrar(site);
    abrir(codigo(u"c"_s));
    ChipsDeContexto chips;
    chips.resize(760, 40);
    chips.show();
    girar();
    ASSERT_TRUE(chips.isVisible());
    // Describes the strip while it waits; after the click the test calls faixa() afresh instead of
    // reading f.
    const FaixaDeTrabalho& f = chips.faixa()->faixa();
    EXPECT_EQ(f.rotuloDaEtapa, u"Aguardando projeto"_s);
    EXPECT_FALSE(f.etapaEmCurso);
    EXPECT_FALSE(f.rotuloDoLugar);
    EXPECT_FALSE(f.acaoDoLugar);
    ASSERT_TRUE(f.acaoDaEtapa);
    // With no place label there is no place pill either, so the stage pill is the one that leads
    // on.
    EXPECT_FALSE(chips.faixa()->pastilhaDoLugar());
    apoio::salvarCaptura(&chips, u"faixa-aguardando-projeto"_s);

    // The stage pill runs the project choice; picking a project binds it and opens its panel.
    ASSERT_TRUE(chips.faixa()->pastilhaDaEtapa());
    QTest::mouseClick(chips.faixa()->pastilhaDaEtapa(), Qt::LeftButton);
    girar();
    // chips has no parent, so window() is chips itself, and the chooser's row is searched for
    // among its descendants.
    auto* linha = chips.window()->findChild<QWidget*>(u"projeto-site"_s);
    ASSERT_TRUE(linha);
    QTest::mouseClick(linha, Qt::LeftButton);
    // Picking a row does not finish within the click. The test waits first for the project to be
    // bound and then for the panel, since reading either at once could see the old state.
    ate([&] { return estado().conversaAberta().atual()->projeto == u"site"_s; });
    ate([] { return servicos_ui::areaTrabalho().painelAberto(); });
    EXPECT_EQ(servicos_ui::areaTrabalho().atual().qual, Painel::projeto);
    girar();
    EXPECT_EQ(chips.faixa()->faixa().rotuloDoLugar, u"Neste aparelho"_s);
    EXPECT_TRUE(chips.faixa()->faixa().acaoDoLugar);
    for (bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(&chips, escuro ? u"faixa-com-projeto-escuro"_s : u"faixa-com-projeto-claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(FaixaDoChat, TheStageIsTheLastShownAnswersQueuedPromptsAside) {
    // Builds a message of the conversation "chat". Without etapa no execucao is set, which stands
    // for an answer that had no run; papel lets the last case put a run on a prompt.
    const auto resposta = [](const QString& id, std::optional<QString> etapa,
                             const char* status = models::statusConcluida, const char* papel = "assistant") {
        Message m(id, u"chat"_s, QString::fromLatin1(papel), {ContentPart::text(u"t"_s)}, 1, 1);
        m.status = QString::fromLatin1(status);
        if (etapa)
            m.execucao = ExecucaoDaTarefa::fromJson(
                QString::fromStdString(Json{{"etapa", etapa->toStdString()}}.dump()));
        return m;
    };
    const QString retomar = contexto_conversa::rotuloDaEtapa(u"interrompida"_s, false);
    const QString nenhuma = contexto_conversa::rotuloDaEtapa(std::nullopt, false);
    // Expected labels come from the same function the strip's wording uses, so a change of wording
    // breaks no case. If the two were equal, though, the cases could not tell a shown stage from
    // none.
    ASSERT_NE(retomar, nenhuma);
    struct Caso {
        const char* nome;
        QList<Message> mensagens;
        QString rotulo;
    };
    // The answer that counts is the last assistant message that is not queued. In the third case c
    // is queued and skipped, so b counts; b has no run, and the search does not go back to a. In
    // the fourth b counts, but executando gives no label while nothing streams. In the fifth the
    // run sits on a user message, so there is no answer at all.
    const Caso casos[] = {
        {"last answer's stage", {resposta(u"a"_s, u"interrompida"_s), usuario(u"chat"_s, u"oi"_s, 2)}, retomar},
        {"a queued answer after it is not shown",
         {resposta(u"a"_s, u"interrompida"_s), usuario(u"chat"_s, u"oi"_s, 2),
          resposta(u"b"_s, std::nullopt, models::statusNaFila)},
         retomar},
        {"a later answer without a run hides the earlier one's",
         {resposta(u"a"_s, u"interrompida"_s), usuario(u"chat"_s, u"oi"_s, 2), resposta(u"b"_s, std::nullopt),
          resposta(u"c"_s, u"interrompida"_s, models::statusNaFila)},
         nenhuma},
        {"a running stage is not shown when nothing streams",
         {resposta(u"a"_s, u"interrompida"_s), resposta(u"b"_s, u"executando"_s)},
         nenhuma},
        {"only prompts", {resposta(u"a"_s, u"interrompida"_s, models::statusConcluida, "user")}, nenhuma},
    };
    for (const Caso& c : casos) {
        // The cases reuse one conversation and the ids a, b and c. Rows from an earlier case may
        // remain in the database, but the open list is replaced, so only c.mensagens decides the
        // label.
        abrir(nova(u"chat"_s), c.mensagens);
        const std::optional<FaixaDeTrabalho> f = chips_de_contexto::faixaDe(
            estado().conversaAberta(), estado().ajustes(), estado().sessoesDoTurno());
        ASSERT_TRUE(f) << c.nome;
        EXPECT_EQ(f->rotuloDaEtapa, c.rotulo) << c.nome;
    }
}
