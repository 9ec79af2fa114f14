// The side-panel buttons of the open conversation on the real central state, task
// registry, terminals (a refused connection on loopback) and browser sessions: which
// buttons show, what their badges say, what a tap opens, and that looking never makes a
// terminal or a browser session.

#include "ui/chat/acoes_da_bancada.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/registros/execucao_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/ajustes/navegadores.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/chat/botao_de_painel.h"
#include "ui/tarefas/falhas_recentes.h"
#include "ui/tarefas/tarefas_painel.h"
#include "core/app_state/servicos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <optional>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 minuto = 60'000;

class AcoesDaBancada : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        falhas.emplace(servicos::tarefas());
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerMovimentoReduzido();
        apoio::aguardar(servicos::terminais().fecharTodos());
    }
    void TearDown() override {
        linha.reset();
        if (const auto s = estado().sessoesDoTurno().sessoes().value(u"c1"_s)) {
            s->gerando = false;
            s->ferramentasIntercaladas.clear();
        }
        partes_da_raiz::refazerTarefas();
        apoio::aguardar(servicos::terminais().fecharTodos());
        apoio::refazerMovimentoReduzido();
        TurnoDoDono::TearDown();
    }
    void abrir(bool codigo) {
        Conversation c = nova(u"c1"_s);
        c.codigo = codigo;
        estado().conversaAberta().mudarAtual(c);
        avisarMudancaDosServicos();
    }
    void mostrar() {
        acoes_da_bancada::Registros registros{.falhas = *falhas, .navegadores = navegadores};
        linha =
            std::make_unique<AcoesDaBancadaNoCabecalho>(servicos::conversaAberta(), servicos::motor(),
                                                        servicos::sessoesDoTurno(), nullptr, area, registros);
        linha->show();
    }
    // The shown button of that kind (replaced ones linger until deleted).
    BotaoDePainel* botao(const QString& tipo) const {
        for (BotaoDePainel* b : linha->botoes())
            if (b->objectName() == u"painel-"_s + tipo) return b;
        return nullptr;
    }
    QStringList chaves() const {
        QStringList r;
        for (BotaoDePainel* b : linha->botoes())
            r << b->objectName();
        return r;
    }
    static bool visivel(BotaoDePainel* b, const QString& nome) {
        auto* w = b->findChild<QWidget*>(nome);
        return w && w->isVisibleTo(b);
    }
    static QString contagem(BotaoDePainel* b) {
        auto* l = b->findChild<QLabel*>(u"contagem-do-painel"_s);
        return l && l->isVisibleTo(b) ? l->text() : QString();
    }
    static Tarefa tarefa(const QString& id, models::EstadoTarefa estado, models::TipoTarefa tipo) {
        Tarefa t;
        t.id = id;
        t.conversaId = u"c1"_s;
        t.estado = estado;
        t.tipo = tipo;
        t.inicio = relogio::agoraMs() - 100 * minuto;
        return t;
    }
    void ferramentas(const QStringList& nomes) {
        auto s = estado().sessoesDoTurno().sessaoDe(u"c1"_s);
        s->ferramentasIntercaladas.clear();
        for (const QString& n : nomes)
            s->ferramentasIntercaladas.append({0, n, app_state::newId(), n});
        s->gerando = !nomes.isEmpty();
        avisarMudancaDosServicos();
    }

    // The open conversation and its code flag as start-up reads them, ZU mode as the case sets it.
    class Leituras final : public AnfitriaoDaAreaTrabalho {
    public:
        explicit Leituras(const bool& zu) : _zu(zu) {}
        std::optional<QString> idDaConversaAberta() override { return servicos::conversaAberta().idAberto(); }
        bool modoCodigo() override {
            const auto& aberta = servicos::conversaAberta().atual();
            return aberta && aberta->codigo;
        }
        bool modoZu() override { return _zu; }
        Store& store() override { return servicos::store(); }

    private:
        const bool& _zu;
    };

    bool zu = false;
    Leituras leituras{zu};
    // The case's own work area.
    AreaTrabalho area{leituras};
    // The row's own record of failures and browser sessions, fresh for each case; the record is
    // made on the task registry the fixture's start made.
    std::optional<FalhasRecentes> falhas;
    Navegadores navegadores;
    std::unique_ptr<AcoesDaBancadaNoCabecalho> linha;
};

} // namespace

TEST_F(AcoesDaBancada, TheButtonsFollowTheConversationsMode) {
    // The library and the browser have no screen here: no button offers them.
    const QStringList todos = {u"painel-projeto"_s, u"painel-arquivo"_s, u"painel-resumo"_s,
                               u"painel-terminal"_s, u"painel-tarefas"_s};
    const QStringList semCodigo = {u"painel-arquivo"_s, u"painel-resumo"_s, u"painel-tarefas"_s};
    abrir(true);
    mostrar();
    EXPECT_EQ(linha->objectName(), u"acoes-da-bancada-no-cabecalho"_s);
    EXPECT_EQ(chaves(), todos);
    EXPECT_EQ(botao(u"terminal"_s)->toolTip(), u"Terminal embaixo  ·  Ctrl+J  /  Ctrl+`"_s);
    EXPECT_EQ(botao(u"arquivo"_s)->toolTip(), u"Visualizador  ·  Ctrl+Alt+V"_s);
    EXPECT_EQ(botao(u"projeto"_s)->toolTip(), u"Projeto  ·  Ctrl+Alt+P"_s);
    EXPECT_EQ(botao(u"tarefas"_s)->toolTip(), u"Tarefas  ·  Ctrl+Alt+B"_s);
    EXPECT_EQ(botao(u"resumo"_s)->toolTip(), u"Resumo  ·  Ctrl+Alt+S"_s);

    zu = true;
    avisarMudancaDosServicos();
    EXPECT_EQ(chaves(), semCodigo) << "ZU mode has no project or terminal";
    zu = false;
    abrir(false);
    EXPECT_EQ(chaves(), semCodigo);

    Idioma::aplicar(u"es"_s);
    avisarMudancaDosServicos();
    EXPECT_EQ(botao(u"arquivo"_s)->toolTip(), u"Visor  ·  Ctrl+Alt+V"_s);
    EXPECT_EQ(botao(u"tarefas"_s)->toolTip(), u"Tareas  ·  Ctrl+Alt+B"_s);
    apoio::refazerIdioma();

    // Without an open conversation nothing is going on anywhere.
    abrir(true);
    ferramentas({u"ler_arquivo"_s});
    servicos::tarefas().definirParaTeste(
        {tarefa(u"t1"_s, models::EstadoTarefa::rodando, models::TipoTarefa::comando)});
    EXPECT_EQ(contagem(botao(u"projeto"_s)), u"1"_s);
    estado().conversaAberta().fechar();
    avisarMudancaDosServicos();
    for (BotaoDePainel* b : linha->botoes()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->dados().atividade, AtividadeDoPainel{});
    }
}

TEST_F(AcoesDaBancada, BadgesCountTheWorkOfEachArea) {
    abrir(true);
    mostrar();
    ferramentas({u"ler_arquivo"_s});
    BotaoDePainel* projeto = botao(u"projeto"_s);
    EXPECT_EQ(contagem(projeto), u"1"_s);
    EXPECT_TRUE(projeto->girando());
    EXPECT_EQ(projeto->toolTip(), u"Projeto  ·  Ctrl+Alt+P · 1 em andamento"_s);

    ferramentas(QStringList(150, u"editar_arquivo"_s));
    EXPECT_EQ(botao(u"projeto"_s), projeto) << "the same kinds keep their buttons";
    EXPECT_EQ(contagem(projeto), u"99+"_s);
    EXPECT_TRUE(projeto->toolTip().endsWith(u" · 99 em andamento"_s));

    // Two running command tasks and one running command tool.
    ferramentas({u"rodar_comando"_s});
    servicos::tarefas().definirParaTeste(
        {tarefa(u"t1"_s, models::EstadoTarefa::rodando, models::TipoTarefa::comando),
         tarefa(u"t2"_s, models::EstadoTarefa::rodando, models::TipoTarefa::comando),
         tarefa(u"t3"_s, models::EstadoTarefa::terminou, models::TipoTarefa::comando)});
    EXPECT_EQ(contagem(botao(u"terminal"_s)), u"3"_s);
    EXPECT_EQ(contagem(botao(u"tarefas"_s)), u"2"_s);
    EXPECT_EQ(contagem(projeto), QString());
    EXPECT_FALSE(projeto->girando());

    // A turn with a live task run counts as one more task.
    ferramentas({});
    servicos::tarefas().definirParaTeste({});
    Message viva(u"m1"_s, u"c1"_s, u"assistant"_s, {ContentPart::text(u"..."_s)}, 1, 1);
    viva.status = QString::fromLatin1(models::statusStreaming);
    ExecucaoDaTarefa e;
    e.definir("etapa", "executando");
    viva.execucao = e;
    ASSERT_TRUE(tarefas_painel::execucaoEstaViva(viva));
    estado().conversaAberta().mudarMensagens(QList<Message>{viva});
    estado().sessoesDoTurno().sessaoDe(u"c1"_s)->gerando = true;
    avisarMudancaDosServicos();
    EXPECT_EQ(contagem(botao(u"tarefas"_s)), u"1"_s);
    // A run at a final stage is not alive.
    e.definir("etapa", "concluida");
    estado().conversaAberta().mudarMensagens([&](QList<Message>& lista) { lista.first().execucao = e; });
    avisarMudancaDosServicos();
    EXPECT_EQ(contagem(botao(u"tarefas"_s)), QString());
    estado().sessoesDoTurno().sessaoDe(u"c1"_s)->gerando = false;
    estado().conversaAberta().mudarMensagens(QList<Message>{});
    avisarMudancaDosServicos();

    // A loading page brings back no browser button: it has no screen to open.
    SessaoDeNavegador* sessao = navegadores.de(u"c1"_s);
    sessao->definirAbas({{u"https://exemplo.org"_s, true}});
    EXPECT_EQ(botao(u"navegador"_s), nullptr);
    EXPECT_EQ(botao(u"projeto"_s), projeto) << "the other buttons stay as they were";
}

TEST_F(AcoesDaBancada, ALiveAnswersTickBringsTheButtonsUpToDateOnlyWhenItsToolsChanged) {
    abrir(true);
    mostrar();
    ferramentas({u"ler_arquivo"_s});
    BotaoDePainel* projeto = botao(u"projeto"_s);
    ASSERT_EQ(contagem(projeto), u"1"_s);
    // The terminal's shell comes up without its own signal: only a rebuild would show it.
    servicos::terminais().de(u"c1"_s)->shellRodando = true;
    Q_EMIT estado().sessoesDoTurno().respostaVivaMudou(u"c1"_s);
    EXPECT_FALSE(botao(u"terminal"_s)->dados().atividade.terminalLigado) << "same tools: nothing rebuilt";
    // A tick whose tools changed rebuilds, and shows everything as it stands.
    estado().sessoesDoTurno().sessaoDe(u"c1"_s)->ferramentasIntercaladas.append(
        {0, u"ler_arquivo"_s, app_state::newId(), u"ler_arquivo"_s});
    Q_EMIT estado().sessoesDoTurno().respostaVivaMudou(u"c1"_s);
    EXPECT_EQ(contagem(projeto), u"2"_s);
    EXPECT_TRUE(botao(u"terminal"_s)->dados().atividade.terminalLigado);
    // Another conversation's tick is not this header's.
    estado().sessoesDoTurno().sessaoDe(u"c1"_s)->ferramentasIntercaladas.clear();
    Q_EMIT estado().sessoesDoTurno().respostaVivaMudou(u"outra"_s);
    EXPECT_EQ(contagem(projeto), u"2"_s);
}

TEST_F(AcoesDaBancada, AnUnseenFailureMarksTheTasksButtonForTwoHours) {
    abrir(true);
    Tarefa falhou = tarefa(u"t1"_s, models::EstadoTarefa::falhou, models::TipoTarefa::comando);
    falhou.fim = relogio::agoraMs() - 90 * minuto;
    Tarefa saidaRuim = tarefa(u"t2"_s, models::EstadoTarefa::terminou, models::TipoTarefa::comando);
    saidaRuim.codigoDeSaida = 2;
    saidaRuim.fim = relogio::agoraMs() - 150 * minuto;
    Tarefa deOutra = falhou;
    deOutra.id = u"t3"_s;
    deOutra.conversaId = u"c2"_s;
    servicos::tarefas().definirParaTeste({falhou, saidaRuim, deOutra});
    mostrar();
    BotaoDePainel* tarefas = botao(u"tarefas"_s);
    EXPECT_EQ(falhas->naoVistas(u"c1"_s), 1) << "the older one is past the window";
    EXPECT_TRUE(visivel(tarefas, u"aviso-de-falha"_s));
    EXPECT_EQ(contagem(tarefas), QString());

    // A running task replaces the dot by the count.
    servicos::tarefas().definirParaTeste(
        {falhou, tarefa(u"t4"_s, models::EstadoTarefa::rodando, models::TipoTarefa::agente)});
    EXPECT_FALSE(visivel(tarefas, u"aviso-de-falha"_s));
    EXPECT_EQ(contagem(tarefas), u"1"_s);
    EXPECT_EQ(contagem(botao(u"terminal"_s)), QString()) << "a worker is no process";

    // Seen, it goes at once.
    servicos::tarefas().definirParaTeste({falhou});
    EXPECT_TRUE(visivel(tarefas, u"aviso-de-falha"_s));
    falhas->marcarVista(u"t1"_s);
    EXPECT_FALSE(visivel(tarefas, u"aviso-de-falha"_s));

    // Past two hours the dot goes by itself, with nothing else to rebuild the row.
    Tarefa outra = falhou;
    outra.id = u"t5"_s;
    servicos::tarefas().definirParaTeste({falhou, outra});
    EXPECT_TRUE(visivel(tarefas, u"aviso-de-falha"_s));
    relogio::RelogioManual::atual()->avancar(30 * minuto);
    EXPECT_TRUE(visivel(tarefas, u"aviso-de-falha"_s)) << "exactly two hours is still recent";
    relogio::RelogioManual::atual()->avancar(1);
    EXPECT_FALSE(visivel(tarefas, u"aviso-de-falha"_s));
}

TEST_F(AcoesDaBancada, TheTerminalButtonShowsTheConnectionAndWorksTheDock) {
    abrir(true);
    mostrar();
    BotaoDePainel* terminal = botao(u"terminal"_s);
    const tema::Cores& cores = tema::atual().cores();

    // A connection refused on loopback: connecting, then failed.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const int porta = livre.serverPort();
    livre.close();
    const std::shared_ptr<Terminal> t = servicos::terminais().de(u"c1"_s);
    // What the button shows at each notice of the terminals. Once the worker threads are
    // warm, the refused connection may end before conectar() returns: the connecting
    // state is read as it is announced, not afterwards.
    QList<std::pair<bool, bool>> vistos; // connecting, spinning
    const QMetaObject::Connection aviso =
        QObject::connect(&servicos::terminais(), &Terminais::mudou, linha.get(), [&] {
            vistos.append({terminal->dados().atividade.terminalConectando, terminal->girando()});
        });
    auto conectando = t->conectar(Servidor{u"127.0.0.1"_s, u"eu"_s, porta, QString()}, u"x"_s);
    EXPECT_THROW(aguardar(std::move(conectando)), std::exception);
    QObject::disconnect(aviso);
    EXPECT_TRUE(vistos.contains(std::pair{true, true}));
    EXPECT_FALSE(terminal->dados().atividade.terminalConectando);
    EXPECT_TRUE(terminal->dados().atividade.terminalFalhou);
    EXPECT_EQ(botao_de_painel::corDoEstado(terminal->dados().atividade, false, cores), cores.erro);
    EXPECT_TRUE(visivel(terminal, u"ponto-do-terminal"_s));

    // A running local shell: a green light.
    t->falha.clear();
    t->shellRodando = true;
    servicos::terminais().avisar();
    EXPECT_TRUE(terminal->dados().atividade.terminalLigado);
    EXPECT_EQ(botao_de_painel::corDoEstado(terminal->dados().atividade, false, cores),
              QColor::fromRgba(0xFF16A34A));
    EXPECT_TRUE(visivel(terminal, u"ponto-do-terminal"_s));

    // The terminal button opens the dock under the chat, not the terminal side panel.
    QTest::mouseClick(terminal, Qt::LeftButton);
    EXPECT_TRUE(area.docaAberta());
    EXPECT_FALSE(area.painelAberto());
    EXPECT_TRUE(terminal->dados().selecionado);
    QTest::mouseClick(terminal, Qt::LeftButton);
    EXPECT_FALSE(area.docaAberta());
    EXPECT_FALSE(terminal->dados().selecionado);

    // The viewer button opens and closes the viewer.
    BotaoDePainel* visor = botao(u"arquivo"_s);
    QTest::mouseClick(visor, Qt::LeftButton);
    EXPECT_TRUE(area.painelAberto());
    EXPECT_EQ(area.atual().qual, Painel::arquivo);
    EXPECT_TRUE(visor->dados().selecionado);
    EXPECT_FALSE(botao(u"tarefas"_s)->dados().selecionado);
    QTest::mouseClick(visor, Qt::LeftButton);
    EXPECT_FALSE(area.painelAberto());
    EXPECT_FALSE(visor->dados().selecionado);
}

TEST_F(AcoesDaBancada, ShowingTheButtonsMakesNoTerminalOrBrowserSession) {
    abrir(true);
    mostrar();
    ferramentas({u"rodar_comando"_s, u"ler_pagina"_s});
    for (BotaoDePainel* b : linha->botoes())
        QTest::mouseMove(b);
    EXPECT_EQ(servicos::terminais().porId(u"c1"_s), nullptr);
    EXPECT_EQ(navegadores.existente(u"c1"_s), nullptr);
    EXPECT_TRUE(servicos::terminais().ids().isEmpty());
}

TEST_F(AcoesDaBancada, Capturas) {
    servicos::movimentoReduzido().definir(true);
    abrir(true);
    Tarefa falhou = tarefa(u"t1"_s, models::EstadoTarefa::falhou, models::TipoTarefa::comando);
    falhou.fim = relogio::agoraMs() - 90 * minuto;
    servicos::tarefas().definirParaTeste({falhou});
    ferramentas(QStringList(150, u"ler_arquivo"_s) << u"rodar_comando"_s);
    servicos::terminais().de(u"c1"_s)->shellRodando = true;
    servicos::terminais().avisar();
    area.abrirPainelEm(Painel::resumo);
    mostrar();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        avisarMudancaDosServicos();
        girar();
        EXPECT_FALSE(apoio::salvarCaptura(linha.get(),
                                          escuro ? u"acoes_da_bancada_escuro"_s : u"acoes_da_bancada_claro"_s)
                         .isEmpty());
    }
}
