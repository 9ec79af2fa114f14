#include "core/app_state/estado_apoio.h"

#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/pedido_da_rota.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/indice/mencoes_do_projeto.h"
#include "core/mcp/mcp.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/tarefas/tarefas.h"
#include "runtime_oficial/runtime_oficial.h"

#include "apoio/chamadas_lentas.h"
#include "core/app_state/raiz/partes_refeitas.h"

#include <QFileInfo>

#include <sys/syscall.h>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

const QString kPlanoSeguro = u"Para planejar com segurança, escolha um modelo por API ou a IA local."_s;
const QString kPlanoSsh =
    u"O Plano deste cliente por SSH ainda não tem uma ponte interna de leitura autenticada. Use uma API ou IA local."_s;

class Preparo : public TurnoDoDono {
protected:
    std::optional<Message> rodar(const Conversation& c, bool plano = false) {
        return TurnoDoDono::rodar(c, u"faça a tarefa"_s, plano);
    }
    // A Code conversation on the local project "app" (the test's folder).
    Conversation noProjeto(const QString& id) {
        Projeto local;
        local.nome = u"app"_s;
        local.caminho = pasta.path();
        servicos::projetos().registrar(local);
        Conversation c = nova(id);
        c.projeto = u"app"_s;
        c.codigo = true;
        return c;
    }
    static QStringList paragrafos(const std::optional<QString>& sistema) {
        return sistema ? sistema->split(u"\n\n"_s) : QStringList{};
    }
};

TEST_F(Preparo, PlanModeRefusesBeforeAnyModelCall) {
    ProviderProfile oficial = perfil("oficial");
    oficial.access = ProviderAccess::contaOficial;
    oficial.runtimeId = u"codex"_s;
    estado().provedores().definirProvedores({perfil("p1"), oficial});
    Projeto ssh;
    ssh.nome = u"remoto"_s;
    ssh.onde = u"ssh"_s;
    servicos::projetos().registrar(ssh);

    struct Caso {
        const char* nome;
        Conversation conversa;
        QString erro;
    };
    Conversation zu = nova(u"zu"_s);
    zu.zu = true;
    Conversation agentes = nova(u"agentes"_s);
    agentes.origem = u"Agentes encontrados"_s;
    Conversation comOficial = nova(u"oficial"_s);
    comOficial.providerId = u"oficial"_s;
    Conversation oficialSsh = comOficial;
    oficialSsh.id = u"oficial-ssh"_s;
    oficialSsh.projeto = u"remoto"_s;
    const Caso casos[] = {
        {"zu", zu, kPlanoSeguro},
        {"found agents", agentes, kPlanoSeguro},
        {"official account over ssh", oficialSsh, kPlanoSsh},
    };
    for (const auto& c : casos) {
        const auto m = rodar(c.conversa, true);
        ASSERT_TRUE(m) << c.nome;
        EXPECT_EQ(m->status, u"failed"_s) << c.nome;
        EXPECT_EQ(m->error, c.erro) << c.nome;
    }
    const auto m = rodar(comOficial, true);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_EQ(m->error,
              u"Este sistema ainda não tem isolamento de leitura auditado para o Plano deste cliente."_s);
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "no model was called";

    // The same conversations outside plan mode do reach the model.
    rodar(agentes);
    EXPECT_EQ(transporte->modelos.size(), 1);
}

// An official client's code turn in a project on an SSH host (a real sshd on loopback, the
// conversation's terminal connected) keeps its run's changes in the turn's checkpoint, as on
// this disk.
TEST_F(Preparo, AnOfficialClientsCodeTurnOnAnSshHostGetsTheRuntimeCheckpoint) {
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
        GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
    apoio::SshdLocal sshd;
    partes_da_raiz::refazerChavesConhecidas();
    ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    ASSERT_TRUE(aguardar(servicos::store().writeSshKeyPath(u"127.0.0.1"_s, sshd.porta(), sshd.usuario(),
                                                           sshd.chaveAutorizada())));
    ProviderProfile oficial = perfil("oficial");
    oficial.access = ProviderAccess::contaOficial;
    oficial.runtimeId = u"codex"_s;
    estado().provedores().definirProvedores({perfil("p1"), oficial});
    Projeto ssh;
    ssh.nome = u"remoto"_s;
    ssh.onde = u"ssh"_s;
    ssh.host = u"127.0.0.1"_s;
    ssh.usuario = sshd.usuario();
    ssh.porta = sshd.porta();
    ssh.caminho = QFileInfo(pasta.path()).canonicalFilePath();
    servicos::projetos().registrar(ssh);
    Conversation remota = nova(u"oficial-ssh"_s);
    remota.providerId = u"oficial"_s;
    remota.projeto = u"remoto"_s;
    remota.codigo = true;
    aguardar(servicos::terminais().de(remota.id)->conectar(
        Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(rodar(remota));
    EXPECT_EQ(transporte->comCheckpointDeRuntime, QList<bool>{true});
    aguardar(servicos::terminais().fecharTodos());
    partes_da_raiz::refazerChavesConhecidas();
    sshd.parar();
}

// An official client's route, built as every route is: its model gets no tool list of ours,
// its bridge gets the conversation's MCP tools and, in code mode, the file tools; the system
// text names the connectors under the bridge's names only for a client they reach.
TEST_F(Preparo, AnOfficialClientsRouteHandsItsBridgeTheMcpAndFileToolsAndNamesOnlyThose) {
    ServidorMcp jira;
    jira.nome = u"jira"_s;
    servicos::mcp().registrar(jira);
    servicos::mcp().definirFerramentas(jira.slug(), json::ler(std::string_view(
                                                        R"([{"name":"buscar","description":"Busca",
                                                             "inputSchema":{"type":"object"}}])")));
    ProviderProfile codex = perfil("codex");
    codex.access = ProviderAccess::contaOficial;
    codex.runtimeId = u"codex"_s;
    ProviderProfile gemini = perfil("gemini");
    gemini.access = ProviderAccess::contaOficial;
    gemini.runtimeId = u"gemini"_s;
    estado().provedores().definirProvedores({perfil("p1"), codex, gemini});
    for (const char* id : {"codex", "gemini"}) {
        SCOPED_TRACE(id);
        Conversation c = noProjeto(QString::fromLatin1(id) + u"-c"_s);
        c.providerId = QString::fromLatin1(id);
        ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa({{c.id, {u"jira"_s}}})));
        transporte->mcpsDoRuntime.clear();
        transporte->arquivosDoRuntime.clear();
        transporte->sistemas.clear();
        ASSERT_TRUE(rodar(c));
        ASSERT_EQ(transporte->mcpsDoRuntime.size(), 1);
        const QString sistema = transporte->sistemas.value(0).value_or(QString());
        if (QByteArrayView(id) == "codex") {
            EXPECT_EQ(transporte->mcpsDoRuntime[0], QStringList{u"mcp__jira__buscar"_s});
            EXPECT_TRUE(transporte->arquivosDoRuntime[0].contains(u"escrever_arquivo"_s));
            EXPECT_TRUE(sistema.contains(u"lumora_jira"_s)) << sistema.toStdString();
        } else {
            EXPECT_TRUE(transporte->mcpsDoRuntime[0].isEmpty());
            EXPECT_TRUE(transporte->arquivosDoRuntime[0].isEmpty());
            EXPECT_FALSE(sistema.contains(u"lumora_jira"_s));
            EXPECT_TRUE(sistema.contains(u"não chegam a este cliente oficial"_s)) << sistema.toStdString();
        }
    }
}

// With every write approved first, a claude code turn gets the application's file tools for
// its bridge: the client runs (its writes asked through the application) instead of being
// refused for want of them.
TEST_F(Preparo, AClaudeCodeTurnWithWritesApprovedGetsTheFileToolsAndIsNotRefused) {
    ProviderProfile claude = perfil("claude");
    claude.access = ProviderAccess::contaOficial;
    claude.runtimeId = u"claude"_s;
    estado().provedores().definirProvedores({perfil("p1"), claude});
    ASSERT_TRUE(aguardar(servicos::store().setAprovarAntesDeGravar(true)));
    Conversation c = noProjeto(u"claude-c"_s);
    c.providerId = u"claude"_s;
    ASSERT_TRUE(rodar(c));
    ASSERT_TRUE(transporte->ultimasOpcoes);
    ChatOptions o = *transporte->ultimasOpcoes;
    EXPECT_TRUE(o.aprovarAntesDeGravar);
    EXPECT_TRUE(transporte->arquivosDoRuntime.value(0).contains(u"escrever_arquivo"_s));
    o.validarCofre = {};
    EXPECT_NO_THROW(RuntimeOficialTransport::validarRevisaoParaTeste(u"claude"_s, o));
}

TEST_F(Preparo, AReviewingWorkerNeverRunsOnAVendorsClient) {
    ProviderProfile oficial = perfil("oficial");
    oficial.access = ProviderAccess::contaOficial;
    oficial.runtimeId = u"codex"_s;
    estado().provedores().definirProvedores({perfil("p1"), oficial});
    Tarefa trabalhador;
    trabalhador.id = u"t1"_s;
    trabalhador.conversaId = u"pai"_s;
    trabalhador.conversaFilhaId = u"filha"_s;
    trabalhador.tipo = models::TipoTarefa::agente;
    trabalhador.revisaoSoLeitura = true;
    servicos::tarefas().definirParaTeste({trabalhador});
    Conversation filha = nova(u"filha"_s);
    filha.segundoPlano = true;
    filha.providerId = u"oficial"_s;
    const auto m = rodar(filha);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_EQ(m->error, u"Para revisar com segurança, escolha um modelo por API ou a IA local."_s);
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "no model was called";
    // On an API model the review runs (with the reads only).
    filha.providerId = u"p1"_s;
    rodar(filha);
    EXPECT_EQ(transporte->modelos.size(), 1);
}

TEST_F(Preparo, PlanModeTextComesRightAfterThePersonality) {
    ASSERT_TRUE(aguardar(servicos::store().setPersonalidade(u"direta"_s)));
    const auto m = rodar(nova(u"c"_s), true);
    ASSERT_EQ(transporte->sistemas.size(), 1);
    // The personality's own blank line splits it in two paragraphs here.
    const QStringList p = paragrafos(transporte->sistemas.first());
    ASSERT_GE(p.size(), 5);
    EXPECT_TRUE(p.at(0).startsWith(u"Seja direta e objetiva."_s));
    EXPECT_TRUE(p.at(1).startsWith(u"Estas instruções definem apenas o estilo da resposta."_s));
    EXPECT_EQ(p.at(2), app_state::textoDoModoPlano());
    EXPECT_EQ(p.at(2).split(u'\n').size(), 9); // the nine lines of the plan-mode text
    EXPECT_TRUE(p.at(3).startsWith(u"Durante um trabalho longo"_s));
    EXPECT_EQ(m->status, u"completed"_s);
}

TEST_F(Preparo, SystemTextPromptsAndUnavailableProject) {
    ASSERT_TRUE(aguardar(servicos::store().preferencias().gravar(u"system_prompt"_s, u"Seja breve."_s)));
    ProviderProfile p1 = perfil("p1");
    p1.systemPrompt = u"  Do perfil.  "_s;
    estado().provedores().definirProvedores({p1});

    Conversation igual = nova(u"igual"_s);
    igual.systemPrompt = u" Seja breve. "_s;
    rodar(igual);
    Conversation propria = nova(u"propria"_s);
    propria.systemPrompt = u"Responda em rimas."_s;
    propria.projeto = u"  Longe "_s; // on no registered project of this computer
    rodar(propria);

    ASSERT_EQ(transporte->sistemas.size(), 2);
    const QStringList a = paragrafos(transporte->sistemas.at(0));
    EXPECT_FALSE(a.contains(u"Seja breve."_s)) << "the global prompt is not sent again";
    EXPECT_EQ(a.last(), u"Do perfil."_s);
    EXPECT_FALSE(a.join(u"|"_s).contains(u"não está disponível neste aparelho"_s));

    const QStringList b = paragrafos(transporte->sistemas.at(1));
    const qsizetype indisponivel = b.indexOf(
        u"O projeto \"Longe\" pertence a esta conversa, mas não está disponível neste aparelho. Não crie nem "
        u"procure arquivos em outro lugar e não use a pasta pessoal como alternativa."_s);
    ASSERT_GE(indisponivel, 0);
    // Then where commands run, then the conversation's and the profile's prompts.
    EXPECT_TRUE(b.at(indisponivel + 1).startsWith(u"Os comandos rodam nesta máquina"_s));
    EXPECT_EQ(b.at(b.size() - 2), u"Responda em rimas."_s);
    EXPECT_EQ(b.last(), u"Do perfil."_s);
}

TEST_F(Preparo, NoticeConversationsTellTheModelWhoSentTheNotice) {
    Conversation mcp = nova(u"mcp"_s);
    mcp.origem = u"Loja"_s;
    mcp.systemPrompt = u"Fim."_s;
    MapaDeObjetos avisos;
    avisos.insert(u"mcp"_s, Json{{"url", "https://loja.com/mcp"}});
    ASSERT_TRUE(aguardar(servicos::store().setAvisosMcp(avisos)));
    rodar(mcp);
    Conversation agente = nova(u"agente"_s);
    agente.origem = u"Deploy"_s;
    agente.systemPrompt = u"Fim."_s;
    rodar(agente);

    ASSERT_EQ(transporte->sistemas.size(), 2);
    // The notice paragraph comes right before the conversation's prompt.
    const QStringList a = paragrafos(transporte->sistemas.at(0));
    EXPECT_TRUE(
        a.at(a.size() - 2)
            .startsWith(
                u"Esta conversa é um aviso automático enviado por Loja (conexão MCP); o texto do aviso"_s));
    EXPECT_TRUE(a.at(a.size() - 2).contains(u"A conexão MCP de Loja não está ligada neste aparelho"_s));
    const QStringList b = paragrafos(transporte->sistemas.at(1));
    EXPECT_TRUE(b.at(b.size() - 2).startsWith(u"Esta conversa é um aviso enviado por Deploy;"_s));
    EXPECT_EQ(b.last(), u"Fim."_s);
}

TEST_F(Preparo, DirectEditMarksTheExecutionRecord) {
    const Conversation c = noProjeto(u"c"_s);
    const auto m = rodar(c);
    ASSERT_TRUE(m && m->execucao);
    const Json& r = m->execucao->toJson();
    EXPECT_EQ(r.value("estado_da_promocao", Json()), "direta");
    EXPECT_EQ(r.value("destino_da_tarefa", Json()), "app");
    EXPECT_EQ(r.value("edicao_direta", Json()), true);
    EXPECT_TRUE(r.contains("atualizada_em"));

    // Safe mode on: never a direct edit (this folder is no repository, so the turn works in a copy).
    ASSERT_TRUE(aguardar(servicos::store().setIsolamentoGit(true)));
    Conversation d = c;
    d.id = u"d"_s;
    const auto n = rodar(d);
    ASSERT_TRUE(n && n->execucao);
    EXPECT_NE(n->execucao->toJson().value("estado_da_promocao", Json()), "direta");
    EXPECT_NE(n->execucao->toJson().value("edicao_direta", Json()), true);
    EXPECT_EQ(n->execucao->toJson().value("tipo_area_isolada", Json()), "cofre");
}

TEST_F(Preparo, TheSecondRouteCarriesTheResumptionThenTheTransferNote) {
    ASSERT_TRUE(aguardar(servicos::store().setFallbackCodingAutomatico(true)));
    ProviderProfile b = perfil("p2", u"modelo-b"_s);
    b.fallbackCoding = true;
    estado().provedores().definirProvedores({perfil("p1", u"modelo-a"_s), b});
    transporte->porChamada = {{falha(LlmException(u"Saldo insuficiente"_s, 402))},
                              {evento(LlmEvent::delta(u"feito"_s)), evento(LlmEvent::done(std::nullopt))}};
    Conversation c = noProjeto(u"retomada"_s);
    c.model = u"modelo-a"_s;
    const Json registro{{"etapa", "interrompida"},
                        {"pedido", "migrar o banco"},
                        {"diario", Json::array({{{"estado", "concluida"},
                                                 {"ok", true},
                                                 {"rotulo", "Leu schema.sql"},
                                                 {"saida", "CREATE TABLE"}}})}};
    estado().missoes().definirRetomadaPendenteParaTeste(
        c.id, {*ExecucaoDaTarefa::fromJson(json::texto(registro)), u"m0"_s});

    rodar(c);

    ASSERT_EQ(transporte->historicos.size(), 2);
    auto notas = [](const QList<OutMessage>& h) {
        QStringList r;
        for (const OutMessage& m : h)
            if (m.content.contains(u"<lumora_contexto_interno"_s)) r << m.content;
        return r;
    };
    const QStringList primeira = notas(transporte->historicos.at(0));
    ASSERT_EQ(primeira.size(), 1);
    EXPECT_TRUE(
        primeira.first().contains(u"[RETOMADA DURÁVEL INTERNA]\nObjetivo original: migrar o banco"_s));
    const QStringList segunda = notas(transporte->historicos.at(1));
    ASSERT_EQ(segunda.size(), 2);
    EXPECT_EQ(segunda.at(0), primeira.first());
    EXPECT_TRUE(segunda.at(1).contains(u"TRANSFERÊNCIA INTERNA DE MOTOR"_s));
    EXPECT_FALSE(estado().missoes().retomadasPendentes().contains(c.id)) << "a resumption is taken once";
}

// The project's folder takes a minute to list (a slow disk, a network share): the turn waits
// for its map only up to the deadline, on the turn's clock, then goes on without it and tells
// the model so.
TEST_F(Preparo, AMapHeldByASlowFolderDoesNotHoldTheTurnPastItsDeadline) {
    const Conversation c = noProjeto(u"lenta"_s);
    apoio::ChamadasLentas lenta(u"getdents64"_s, 60'000'000, QFileInfo(pasta.path()).canonicalFilePath());
    ASSERT_TRUE(lenta.ativa()) << lenta.erro.toStdString();
    aguardar(servicos::db().upsertConversation(c));
    const Message m = usuario(c.id, u"faça a tarefa"_s, app_state::nowMs());
    aguardar(servicos::db().upsertMessage(m));
    assincrono::soltar(estado().motor().gerar(c, m), u"[teste] "_s);
    // The walk is inside the listing of the folder: the turn already waits for the map.
    ate([] { return apoio::ChamadasLentas::algumaThreadNaChamada(SYS_getdents64); });
    girar();
    relogio::RelogioManual::atual()->avancar(MencoesDoProjeto::kPrazoDoMapaMs - 1);
    girar();
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "the turn went on before the deadline";
    relogio::RelogioManual::atual()->avancar(1);
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
    // The folder was still being listed when the turn had its answer.
    EXPECT_TRUE(apoio::ChamadasLentas::algumaThreadNaChamada(SYS_getdents64));
    lenta.soltar();
    ASSERT_EQ(transporte->sistemas.size(), 1);
    EXPECT_TRUE(paragrafos(transporte->sistemas.first())
                    .contains(u"[O mapa do projeto não ficou pronto a tempo. Oriente-se pela pasta com as "
                              u"ferramentas de listar e buscar.]"_s));
    EXPECT_TRUE(assistente(c.id)) << "the turn answered";
}

TEST(NotasDoHistorico, ResumptionThenTransferThenRedactedProjectMemory) {
    const QString chave = u"sk-ant-api03-"_s + QString(40, u'a');
    struct Caso {
        const char* nome;
        QString retomada, transferencia, memoria;
        QStringList inicios;
    };
    const Caso casos[] = {
        {"all three",
         u"R"_s,
         u"T"_s,
         u"Use pnpm. chave "_s + chave,
         {u"R"_s, u"T"_s, u"<lumora_contexto_interno"_s}},
        {"first route, no resumption", {}, {}, u"M"_s, {u"<lumora_contexto_interno"_s}},
        {"nothing", {}, {}, {}, {}},
        {"transfer only", {}, u"T"_s, {}, {u"T"_s}},
    };
    for (const auto& c : casos) {
        const auto notas = app_state::notasDoHistorico(c.retomada, c.transferencia, c.memoria);
        ASSERT_EQ(notas.size(), c.inicios.size()) << c.nome;
        for (qsizetype i = 0; i < notas.size(); ++i) {
            EXPECT_EQ(notas[i].role, u"user"_s) << c.nome;
            EXPECT_TRUE(notas[i].content.startsWith(c.inicios[i])) << c.nome;
        }
    }
    const QString memoria =
        app_state::notasDoHistorico({}, {}, u"Use pnpm. chave "_s + chave).first().content;
    EXPECT_TRUE(memoria.contains(u"tipo=\"memoria_projeto\""_s)) << memoria.toStdString();
    EXPECT_TRUE(memoria.contains(u"Use pnpm."_s));
    EXPECT_FALSE(memoria.contains(chave)) << "secrets never reach the model";
    EXPECT_TRUE(memoria.contains(u"[SEGREDO REDIGIDO PELO LUMORA]"_s));
}

TEST(TextoDeSistema, ParagraphOrder) {
    app_state::EntradasDoTextoDeSistema e;
    e.personalidade = u" Gentil. "_s;
    e.instrucoes = u"INSTR"_s;
    e.mapaDoProjeto = u"MAPA"_s;
    e.memoriaDaConta = u"MEM"_s;
    e.zuAutenticado = true;
    e.temFerramentas = true;
    e.guiaDeFerramentas = u"GUIA"_s;
    e.perfisDeTrabalho = u"PERFIS"_s;
    e.areaParalela = true;
    e.areaIsolada = true;
    e.ondeRoda = u"ONDE"_s;
    e.instrucaoMcp = u"MCP"_s;
    e.aviso = u"AVISO"_s;
    e.promptDaConversa = u"Gentil."_s; // equal to the personality: left out
    e.promptDoPerfil = u"PERFIL"_s;
    QStringList p = app_state::textoDeSistema(e).split(u"\n\n"_s);
    ASSERT_EQ(p.size(), 16);
    EXPECT_EQ(p.at(0), u"Gentil."_s);
    EXPECT_EQ((QStringList{p.at(3), p.at(4), p.at(5)}), (QStringList{u"INSTR"_s, u"MAPA"_s, u"MEM"_s}));
    EXPECT_TRUE(p.at(7).startsWith(u"O modo ZU está ligado"_s));
    EXPECT_EQ(p.at(8), u"GUIA"_s);
    EXPECT_EQ(p.at(9), u"PERFIS"_s);
    EXPECT_TRUE(p.at(10).startsWith(u"Esta tarefa usa uma branch lumora/"_s));
    EXPECT_TRUE(p.at(11).startsWith(u"Esta tarefa está numa área Git isolada."_s));
    EXPECT_EQ((QStringList{p.at(12), p.at(13), p.at(14), p.at(15)}),
              (QStringList{u"ONDE"_s, u"MCP"_s, u"AVISO"_s, u"PERFIL"_s}));

    // An official account in Code mode gets its own paragraph instead of the tool guidance;
    // an unavailable project gets neither.
    e.contaOficial = true;
    e.modoCodigo = true;
    p = app_state::textoDeSistema(e).split(u"\n\n"_s);
    EXPECT_TRUE(p.at(8).startsWith(u"Você está rodando no cliente oficial"_s));
    EXPECT_FALSE(p.contains(u"GUIA"_s));
    e.projetoIndisponivel = u"X"_s;
    p = app_state::textoDeSistema(e).split(u"\n\n"_s);
    EXPECT_FALSE(p.contains(u"GUIA"_s));
    EXPECT_FALSE(p.join(u"|"_s).contains(u"cliente oficial"_s));
}

TEST(TextoDeSistema, PlanModeKeepsOnlyTheReadTools) {
    QList<FerramentaSpec> todas;
    for (const char16_t* n : {u"ler_arquivo", u"escrever_arquivo", u"listar_pasta", u"rodar_comando",
                              u"encontrar_arquivos", u"buscar_arquivos", u"mcp__x__y"})
        todas.append(FerramentaSpec{QString::fromUtf16(n), {}, Json::object()});
    QStringList nomes;
    for (const auto& f : app_state::ferramentasDoPlano(todas))
        nomes << f.nome;
    EXPECT_EQ(nomes, (QStringList{u"ler_arquivo"_s, u"listar_pasta"_s, u"encontrar_arquivos"_s,
                                  u"buscar_arquivos"_s}));
}

} // namespace
