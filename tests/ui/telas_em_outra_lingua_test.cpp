// Screens a person reads when work did not end well, walked in English: a code task held back
// in the chat, a stopped long mission and a failed worker. Whatever the program wrote in
// Portuguese for the model (pending items, criteria, the saved plan, a diary, a reason) reaches
// the person in their language, and each names its cause in one line.

#include "apoio/traducao.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/registros/ids.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/chat/apoio_da_pagina.h"
#include "ui/chat/cartoes_da_resposta.h"
#include "ui/tarefas/tarefas_longas_central.h"
#include "ui/tarefas/tarefas_longas_detalhe.h"
#include "ui/tarefas/tarefas_painel.h"
#include "ui/tarefas/tarefas_paralelas_painel.h"

#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The texts among `textos` that read as Portuguese: words of ours that no English sentence holds.
QStringList emPortugues(const QStringList& textos) {
    static const QSet<QString> palavras{
        u"não"_s,        u"foi"_s,       u"nenhuma"_s,      u"nenhum"_s,     u"pedido"_s,      u"alteração"_s,
        u"alterações"_s, u"ação"_s,      u"ações"_s,        u"concluído"_s,  u"concluída"_s,   u"arquivo"_s,
        u"motivo"_s,     u"último"_s,    u"trabalho"_s,     u"iniciou"_s,    u"concluiu"_s,    u"falhou"_s,
        u"atender"_s,    u"verificar"_s, u"relatar"_s,      u"ferramenta"_s, u"ferramentas"_s, u"ciclo"_s,
        u"tarefa"_s,     u"motor"_s,     u"persistência"_s, u"critérios"_s,  u"evidências"_s,  u"ainda"_s,
        u"falta"_s,      u"depois"_s,    u"somente"_s,      u"iniciado"_s,   u"projeto"_s};
    QStringList r;
    for (const QString& t : textos) {
        bool achou = false;
        for (const QString& palavra :
             t.toLower().split(QRegularExpression(u"[^\\p{L}]+"_s), Qt::SkipEmptyParts))
            achou = achou || palavras.contains(palavra);
        if (achou) r << t;
    }
    return r;
}

// Every text under `w` a person can read, whole (labels that cut themselves give their full text).
QStringList textosDe(const QWidget* w) {
    QStringList r = apoio::textosVisiveis(w);
    // The label has no meta-object of its own: found among the labels by its C++ type.
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (const auto* limitado = dynamic_cast<const RotuloLimitado*>(l); limitado && l->isVisibleTo(w))
            r << limitado->textoInteiro();
    return r;
}

// A held-back code turn as the audit leaves it: it had to change the project, and changed
// nothing.
ExecucaoDaTarefa turnoRetido(const QString& pedido) {
    ExecucaoDaTarefa x = ConclusaoDeterministica::iniciarPorAlteracao(relogio::agoraMs(), pedido);
    ConclusaoDeterministica::finalizar(x, {}, relogio::agoraMs(), std::nullopt, false, QString(), true, true);
    return x;
}

const QString kCausa =
    u"The request needs a change in the project, but no edit was confirmed. Discovery commands "
    u"do not count as implementation."_s;

class TelasEmIngles : public PaginaNaJanela {
protected:
    void SetUp() override {
        PaginaNaJanela::SetUp();
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
    }
    void TearDown() override {
        Idioma::aplicar(u"pt"_s);
        servicos::missoesLongas().definirParaTeste({});
        servicos::tarefas().definirParaTeste({});
        PaginaNaJanela::TearDown();
    }
};

} // namespace

// The chat of a code task held back: its folded card names the cause (not "Persistence
// confirmed"), and the open card reads in English throughout.
TEST_F(TelasEmIngles, AHeldBackCodeTaskNamesItsCauseAndReadsInEnglish) {
    const QString pedido = u"Write the docs in docs.md"_s;
    const ExecucaoDaTarefa registro = turnoRetido(pedido);
    ASSERT_FALSE(registro.pendencias().isEmpty());
    Conversation c = nova(u"c"_s);
    c.codigo = true;
    aguardar(servicos::db().upsertConversation(c));
    Message pergunta = usuario(u"c"_s, pedido, relogio::agoraMs() - 2'000);
    aguardar(servicos::db().upsertMessage(pergunta));
    Message resposta(app_state::newId(), u"c"_s, u"assistant"_s, {ContentPart::text(u"Done."_s)},
                     relogio::agoraMs() - 1'000, relogio::agoraMs() - 1'000);
    resposta.status = QString::fromLatin1(models::statusBloqueada);
    resposta.error = u"verificacao_pendente: "_s + registro.pendencias().join(u" | "_s);
    resposta.execucao = registro;
    aguardar(servicos::db().upsertMessage(resposta));
    Idioma::aplicar(u"en"_s);
    montar(QSize(1100, 800));
    aguardar(estado().conversaAberta().abrirConversa(u"c"_s));
    CartaoDeTarefa* cartao = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] {
        cartao = janela->findChild<CartaoDeTarefa*>();
        return cartao && cartao->isVisible();
    }));
    const QString causa = ConclusaoDeterministica::paraPessoa(registro.pendencias().first());
    EXPECT_EQ(causa, kCausa);
    EXPECT_EQ(cartao->cabecalho()->resumo(), causa) << "the folded line names why";
    EXPECT_EQ(cartao->titulo(), u"Task blocked"_s);
    if (!cartao->aberto()) cartao->cabecalho()->tocar();
    // The history may draw the card again: the one on screen now.
    ASSERT_TRUE(apoio::girarAte([&] {
        cartao = janela->findChild<CartaoDeTarefa*>();
        return cartao && cartao->isVisible() && cartao->aberto();
    }));
    const QStringList portugues = emPortugues(textosDe(cartao));
    EXPECT_TRUE(portugues.isEmpty()) << portugues.join(u" | "_s).toStdString();
    capturar(u"tarefa_retida_em_ingles"_s);
}

// The detail of a stopped mission: its last reason, its saved plan and its model read in
// English, and the model names its provider by its name, not by the program's id.
TEST_F(TelasEmIngles, AStoppedMissionsDetailReadsInEnglish) {
    MissaoLonga m;
    m.id = u"m-c"_s;
    m.conversaId = u"c"_s;
    m.estado = EstadoMissaoLonga::pausada;
    m.pedido = u"Write the docs in docs.md"_s;
    m.iniciadaEm = relogio::agoraMs() - 600'000;
    m.atualizadaEm = relogio::agoraMs();
    m.provedorId = u"p1"_s;
    m.modelo = u"m"_s;
    m.plano = turnoRetido(m.pedido).criterios();
    FalhaDaMissao falha;
    falha.em = relogio::agoraMs() - 1'000;
    falha.motivo = u"o ciclo de ferramentas não foi concluído"_s;
    m.falhas << falha;
    servicos::missoesLongas().definirParaTeste({m});
    ProviderProfile provedor = perfil(u"p1"_s);
    provedor.name = u"Servidor da Ana"_s;
    estado().provedores().definirProvedores({provedor});
    Idioma::aplicar(u"en"_s);
    montar(QSize(1200, 800));
    auto* detalhe = new DetalheDaMissao(m, true, {});
    navegador->empurrar(detalhe);
    girar();
    const auto valor = [&](const QString& nome) {
        QWidget* linha = detalhe->findChild<QWidget*>(nome);
        QLabel* l = linha ? linha->findChild<QLabel*>(u"valor"_s) : nullptr;
        return l ? l->text() : QString();
    };
    EXPECT_EQ(valor(u"info-ultimo-motivo"_s), u"the tool cycle was not completed"_s);
    const QString nomeDoProvedor = estado().provedores().provedores().first().name;
    ASSERT_NE(nomeDoProvedor, u"p1"_s);
    QStringList linhas;
    for (QLabel* l : detalhe->findChildren<QLabel*>(u"valor"_s))
        linhas << l->text();
    EXPECT_TRUE(linhas.contains(u"m · "_s + nomeDoProvedor)) << linhas.join(u" | "_s).toStdString();
    for (const QString& l : linhas)
        EXPECT_FALSE(l.split(u" · "_s).contains(u"p1"_s)) << "an internal id: " << l.toStdString();
    const QStringList portugues = emPortugues(textosDe(detalhe));
    EXPECT_TRUE(portugues.isEmpty()) << portugues.join(u" | "_s).toStdString();
    capturar(u"missao_parada_em_ingles"_s);
}

// A failed worker, from the tasks panel's history to its diary and its parallel row: each names
// why it failed in one English line, and its diary reads in English.
TEST_F(TelasEmIngles, AFailedWorkerSaysWhyAndItsDiaryReadsInEnglish) {
    Tarefa t;
    t.id = u"docs"_s;
    t.conversaId = u"c"_s;
    t.tipo = models::TipoTarefa::agente;
    t.estado = models::EstadoTarefa::rodando;
    t.titulo = u"docs"_s;
    t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
    t.inicio = relogio::agoraMs() - 6'000;
    t.areaParalela = true;
    AreaGitParalela area;
    area.id = u"docs"_s;
    area.branch = u"lumora/docs-1"_s;
    area.branchBase = u"main"_s;
    t.areaGit = area;
    t.eventos = {EventoTarefa{u"inicio"_s, u"Executor iniciado"_s, u"m"_s, t.inicio},
                 EventoTarefa{u"antes_ferramenta"_s, u"Iniciou listar_arquivos"_s, {}, t.inicio + 1'000},
                 EventoTarefa{u"depois_ferramenta"_s, u"Concluiu listar_arquivos"_s, {}, t.inicio + 2'000}};
    servicos::tarefas().definirParaTeste({t});
    // The worker's answer was held back by the audit: the task ends failed with that as its cause.
    const ExecucaoDaTarefa registro = turnoRetido(u"Write the docs in docs.md"_s);
    aguardar(servicos::tarefas().concluirAgente(t, models::EstadoTarefa::falhou, u"Feito."_s, std::nullopt,
                                                u"verificacao_pendente: "_s +
                                                    registro.pendencias().join(u" | "_s)));
    Idioma::aplicar(u"en"_s);
    montar(QSize(1100, 800));
    auto* tarefas = new TarefasPainel(u"c"_s);
    janela->layout()->addWidget(tarefas);
    girar();
    // History: the row says failed, and why.
    const int historico = [&] {
        for (int i = 0; i < tarefas->abas()->count(); ++i)
            if (tarefas->abas()->tabText(i) == u"History"_s) return i;
        return -1;
    }();
    ASSERT_GE(historico, 0);
    tarefas->abas()->setCurrentIndex(historico);
    girar();
    QWidget* linha = tarefas->findChild<QWidget*>(u"historico-docs"_s);
    ASSERT_TRUE(linha);
    auto* sub = dynamic_cast<RotuloLimitado*>(linha->findChild<QLabel*>(u"subtitulo"_s));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->textoInteiro().startsWith(u"failed · "_s)) << sub->textoInteiro().toStdString();
    EXPECT_TRUE(sub->textoInteiro().contains(u" · "_s + kCausa)) << sub->textoInteiro().toStdString();
    // Its diary, in the worker's panel.
    tarefas->abrirAgente(u"docs"_s);
    girar();
    QWidget* agente = tarefas->findChild<QWidget*>(u"painel-do-agente"_s);
    ASSERT_TRUE(agente);
    auto* diario = agente->findChild<QWidget*>(u"diario-do-agente"_s);
    ASSERT_TRUE(diario);
    diario->findChild<QToolButton*>(u"cabeca"_s)->click();
    girar();
    QStringList eventos;
    for (QLabel* l : tarefas->findChildren<QLabel*>(u"evento"_s))
        if (auto* limitado = dynamic_cast<RotuloLimitado*>(l)) eventos << limitado->textoInteiro();
    EXPECT_TRUE(eventos.contains(u"Work failed · "_s + kCausa)) << eventos.join(u" | "_s).toStdString();
    EXPECT_TRUE(eventos.contains(u"Started listar_arquivos"_s)) << eventos.join(u" | "_s).toStdString();
    QStringList portugues = emPortugues(textosDe(tarefas));
    EXPECT_TRUE(portugues.isEmpty()) << portugues.join(u" | "_s).toStdString();
    capturar(u"trabalhador_falhou_em_ingles"_s);
    // The parallel tasks' row says it too.
    delete tarefas;
    auto* paralelas = new TarefasParalelasPainel(u"c"_s);
    janela->layout()->addWidget(paralelas);
    girar();
    QWidget* paralela = paralelas->findChild<QWidget*>(u"paralela-docs"_s);
    ASSERT_TRUE(paralela);
    auto* subtitulo = dynamic_cast<RotuloLimitado*>(paralela->findChild<QLabel*>(u"subtitulo"_s));
    ASSERT_TRUE(subtitulo);
    const QString texto = subtitulo->textoInteiro();
    EXPECT_TRUE(texto.startsWith(u"failed · 6s"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.endsWith(kCausa)) << texto.toStdString();
    portugues = emPortugues(textosDe(paralelas));
    EXPECT_TRUE(portugues.isEmpty()) << portugues.join(u" | "_s).toStdString();
    capturar(u"paralela_falhou_em_ingles"_s);
}
