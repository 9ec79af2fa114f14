// The project panel's "Executar e depurar" and "Testes do projeto": lists built from fresh data
// each time they open, whose choices start tasks of the conversation.

#include "ui/projeto/projeto_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/ferramentas/comando_de_teste.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/projeto/execucoes_do_projeto.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// Builds the icon, title and subtitle row and appends it to a column. The layouts start without a
// parent; adding them to a column already installed on a widget hands every label to that widget,
// so nothing here is deleted by hand. The subtitle label is also the return value.
QWidget* cabecalhoDasExecucoes(const QString& icone, const QString& titulo, const QString& subtitulo,
                               QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    auto* topo = new QHBoxLayout;
    topo->addWidget(componentes::iconeFixo(icone, c.primaria, 20));
    auto* textos = new QVBoxLayout;
    textos->addWidget(componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true));
    auto* sub = componentes::textoSimples(subtitulo, tema::Papel::legenda, c.naSuperficieVariante);
    sub->setObjectName(u"subtitulo"_s);
    sub->setWordWrap(true);
    textos->addWidget(sub);
    // The stretch of 1 gives the texts all the width the icon leaves, which the wrapping subtitle
    // needs to break into lines sensibly.
    topo->addLayout(textos, 1);
    coluna->addLayout(topo);
    return sub;
}

// Fixed notation with one decimal, so 83.333 becomes "83.3" and 100 becomes "100.0".
// QString::number ignores the locale, so the separator is a point in every language.
QString umaCasa(double valor) {
    return QString::number(valor, 'f', 1);
}

} // namespace

// Reads the run configurations, shows them in a panel and waits for one integer that encodes both
// the row and the action, then hands that configuration to rodarConfiguracaoProjeto. Nothing
// starts from inside the panel itself.
QCoro::Task<> ProjetoPainel::abrirExecucoesProjeto() {
    // The widget can be destroyed while the coroutine is suspended, so members may be touched
    // after a co_await only once this pointer has been checked.
    QPointer<ProjetoPainel> eu = this;
    if (_projeto.remoto() || _projeto.naRede() || _projeto.onde != u"local") co_return;
    // A copy, because _projeto can change while the coroutine waits; the folder searched stays the
    // one that was current at the click.
    const Projeto projeto = _projeto;
    const QList<ConfiguracaoExecucaoProjeto> configuracoes =
        co_await ConfiguracoesExecucaoProjeto::descobrir(projeto.caminho);
    // The null test must come first: isVisible() is called on this, which may be gone. A panel
    // hidden during the search opens nothing.
    if (!eu || !isVisible()) co_return;
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 560;
    // At most 72% of the window, capped at 560: a 700 px window gives 504, while a 900 px one
    // would give 648 and is held to 560.
    opcoes.altura = std::min(560, int(window()->height() * 0.72));
    const std::optional<QVariant> escolha = co_await largura::abrirPainel(
        this,
        [configuracoes, altura = opcoes.altura](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            // The click handlers outlive this builder call, so they hold a guarded pointer and do
            // nothing once the panel is gone.
            QPointer<largura::Painel> p = &painel;
            auto* caixa = new QWidget;
            caixa->setObjectName(u"execucoes-do-projeto"_s);
            // The panel takes its whole height, whatever the list holds.
            caixa->setMinimumHeight(altura - 2 * tema::espaco::g);
            auto* coluna = new QVBoxLayout(caixa);
            coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
            cabecalhoDasExecucoes(
                u"play"_s, idioma::t(u"Executar e depurar"_s),
                idioma::t(u"Configurações de .lumora/run.json e VS Code. Cada ação roda como tarefa "
                          u"deste chat e pode ser interrompida."_s),
                coluna);
            coluna->addWidget(componentes::divisor(caixa));
            // With no configurations the message takes the list's stretch and the builder returns
            // early, so this branch has no buttons and cannot produce a choice.
            if (configuracoes.isEmpty()) {
                auto* nada =
                    componentes::textoSimples(idioma::t(u"Nenhuma configuração de execução encontrada."_s),
                                              tema::Papel::corpo, c.naSuperficieVariante);
                nada->setObjectName(u"sem-configuracoes"_s);
                nada->setAlignment(Qt::AlignCenter);
                coluna->addWidget(nada, 1);
                return caixa;
            }
            auto* lista = new QListWidget(caixa);
            lista->setObjectName(u"configuracoes"_s);
            lista->setFrameShape(QFrame::NoFrame);
            // The index is the row's identity: it goes into the object names and into the value
            // the panel closes with. The list must therefore keep the same order until the choice
            // is decoded after the panel closes.
            for (int i = 0; i < configuracoes.size(); ++i) {
                const ConfiguracaoExecucaoProjeto& cfg = configuracoes.at(i);
                auto* linha = new QWidget;
                auto* h = new QHBoxLayout(linha);
                h->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
                h->addWidget(componentes::iconeFixo(u"terminal"_s, c.naSuperficieVariante, 18));
                auto* textos = new QVBoxLayout;
                // A configuration's name and command come from the project's files: plain text.
                textos->addWidget(
                    componentes::textoSimples(cfg.name, tema::Papel::tituloDeLista, c.naSuperficie));
                // One line: the command's first line, and how many more follow (the question
                // before it runs shows them all).
                auto* sub = componentes::textoSimples(cfg.origem + u" · "_s +
                                                          execucoes_do_projeto::resumoDoComando(cfg.command),
                                                      tema::Papel::subtituloDeLista, c.naSuperficieVariante);
                sub->setObjectName(u"comando-%1"_s.arg(i));
                // Qt tooltips render text that looks like HTML as rich text, and this text comes
                // from project files, hence the pass through dicaLiteral.
                sub->setToolTip(componentes::dicaLiteral(execucoes_do_projeto::comandoVisivel(cfg.command)));
                textos->addWidget(sub);
                h->addLayout(textos, 1);
                auto* executar = componentes::botaoDeIcone(u"play"_s, idioma::t(u"Executar"_s), linha);
                executar->setObjectName(u"executar-%1"_s.arg(i));
                // Running is the even value of the pair: row 3 closes with 6. The row is the
                // connection's context object, so the connection ends with it.
                QObject::connect(executar, &QToolButton::clicked, linha, [p, i] {
                    if (p) p->fechar(QVariant(i * 2));
                });
                h->addWidget(executar);
                // The debug button exists just for configurations that allow it, so an odd value
                // can come only from one of those rows.
                if (cfg.permiteDebug()) {
                    auto* depurar = componentes::botaoDeIcone(u"inseto"_s, idioma::t(u"Depurar"_s), linha);
                    depurar->setObjectName(u"depurar-%1"_s.arg(i));
                    // Debugging is the odd value of the pair: row 3 closes with 7.
                    QObject::connect(depurar, &QToolButton::clicked, linha, [p, i] {
                        if (p) p->fechar(QVariant(i * 2 + 1));
                    });
                    h->addWidget(depurar);
                }
                // As tall as its two lines in their own fonts, and the list's item padding.
                linha->ensurePolished();
                // setItemWidget does not size the item from its widget, so the height is given by
                // hand. The row is polished before it is measured, because a style can still
                // change its fonts at that point. Width 0 leaves the width to the list.
                auto* item = new QListWidgetItem(lista);
                item->setSizeHint(QSize(0, linha->sizeHint().height() + 2 * tema::espaco::p));
                lista->setItemWidget(item, linha);
            }
            coluna->addWidget(lista, 1);
            return caixa;
        },
        opcoes);
    // An empty choice means the panel closed without a button being pressed.
    if (!eu || !escolha || !isVisible()) co_return;
    const int valor = escolha->toInt();
    // With three configurations the valid values are 0 to 5; 6 / 2 is 3 and is refused. The
    // negative test is separate because -1 / 2 rounds to 0 in C++ and would pass the upper bound.
    if (valor < 0 || valor / 2 >= configuracoes.size()) co_return;
    // The quotient is the row and the remainder the action: 7 gives row 3 with debugging.
    co_await rodarConfiguracaoProjeto(configuracoes.at(valor / 2), valor % 2 == 1);
}

// Confirms a configuration's command with the person, starts it as a task of this conversation and
// announces its id. The configuration is taken by value, so the coroutine frame keeps its own copy
// across the suspensions.
QCoro::Task<> ProjetoPainel::rodarConfiguracaoProjeto(ConfiguracaoExecucaoProjeto configuracao,
                                                      bool depurar) {
    QPointer<ProjetoPainel> eu = this;
    // Checked again although the caller did so: the project may have been switched while the panel
    // was open.
    if (_projeto.remoto() || _projeto.naRede() || _projeto.onde != u"local") co_return;
    const QString comando = depurar ? configuracao.debugCommand : configuracao.command;
    // The project's files wrote this command: the person reads all of it before it runs.
    const bool sim = co_await execucoes_do_projeto::confirmarComando(
        this, u"confirmar-execucao"_s,
        idioma::t(depurar ? u"Iniciar depuração?"_s : u"Executar configuração?"_s),
        configuracao.origem + u" · "_s + configuracao.name, comando, QString(), QString(),
        idioma::t(depurar ? u"Depurar"_s : u"Executar"_s));
    // The pointer is tested before anything else is read from the object; a refusal ends here with
    // no task created.
    if (!eu || !sim) co_return;
    OpcoesDoComando opcoes;
    opcoes.pasta = _projeto.caminho;
    opcoes.escopo = _projeto.caminho;
    // This start comes from a person's click, so it is not marked as the AI's.
    opcoes.porIA = false;
    // The template is translated before the name is inserted, so the lookup key stays the same for
    // every configuration.
    const QString titulo =
        idioma::t(depurar ? u"Depuração · %1"_s : u"Execução · %1"_s).arg(configuracao.name);
    try {
        const Tarefa t = co_await _servicos.tarefas.iniciar(Zona{}, comando, _conversaId, titulo, opcoes);
        // By now the task exists. If the panel has gone, just the notice and the signal are
        // skipped; the task is not undone.
        if (!eu) co_return;
        _avisar(idioma::t(u"Tarefa iniciada: %1"_s).arg(t.id));
        Q_EMIT tarefaIniciada(t.id);
    } catch (const ErroDeEstado& e) {
        // This handler stands before the std::exception one so that the error's own mensagem() is
        // shown instead of what(). The widget may have vanished during the await, hence the test
        // before the member call.
        if (eu) _avisar(e.mensagem());
    } catch (const std::exception& e) {
        if (eu) _avisar(QString::fromUtf8(e.what()));
    }
}

// Gathers the project map, the conversation's last test run and the coverage before opening the
// panel, so the builder only lays out values already computed. The choice comes back as a map with
// one key, which decides between running a command and opening a file.
QCoro::Task<> ProjetoPainel::abrirTestesProjeto() {
    InteligenciaProjeto& inteligencia = _servicos.inteligencia;
    QPointer<ProjetoPainel> eu = this;
    if (_projeto.remoto() || _projeto.naRede() || _projeto.onde != u"local") co_return;
    const Projeto projeto = _projeto;
    std::optional<MapaDoProjeto> mapa;
    try {
        // Any exception from the mapping leaves the optional empty, and the check below then
        // returns quietly, with no panel and no notice.
        mapa = co_await inteligencia.mapear(projeto);
    } catch (...) {
        mapa.reset();
    }
    if (!eu || !mapa || !isVisible()) co_return;
    QList<ArquivoIndexado> testes;
    // as_const keeps the range loop from detaching the implicitly shared list, which would copy
    // it.
    for (const ArquivoIndexado& a : std::as_const(mapa->arquivos))
        if (a.teste) testes.append(a);
    const QStringList comandos = mapa->comandos;
    const bool semConversa = !_escopoConversa;
    // Without a conversation there is no task list to search, so the last run stays empty, and the
    // summary derived from it as well.
    const std::optional<Tarefa> ultima =
        semConversa || _conversaId.isEmpty()
            ? std::nullopt
            : execucoes_do_projeto::ultimaExecucao(_servicos.tarefas.daConversa(_conversaId),
                                                   projeto.caminho);
    const std::optional<ResumoTestes> resumo =
        ultima ? std::optional(LeitorResultadoTestes::analisar(ultima->saida, ultima->codigoDeSaida))
               : std::nullopt;
    const QList<CoberturaArquivo> cobertura =
        execucoes_do_projeto::lerCobertura(projeto.caminho, semConversa, ultima);
    const std::optional<double> total = execucoes_do_projeto::percentual(cobertura);
    // Kept in members, so the count and the percentage remain after this coroutine ends. They are
    // set before the panel opens, whatever the person then chooses.
    _registrosDeCobertura = cobertura.size();
    _percentualDeCobertura = total;

    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 600;
    opcoes.altura = std::min(620, int(window()->height() * 0.76));
    // A plain integer, so the builder's copying capture takes just the height and not the whole
    // options object.
    const int altura = opcoes.altura;
    const std::optional<QVariant> escolha = co_await largura::abrirPainel(
        this,
        [=](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            QPointer<largura::Painel> p = &painel;
            auto* caixa = new QWidget;
            caixa->setObjectName(u"testes-do-projeto"_s);
            caixa->setMinimumHeight(altura - 2 * tema::espaco::g);
            auto* coluna = new QVBoxLayout(caixa);
            coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
            coluna->setSpacing(tema::espaco::p);
            QString subtitulo = idioma::t(u"%1 arquivos de teste · %2 comandos detectados"_s)
                                    .arg(testes.size())
                                    .arg(comandos.size());
            // Without a computed percentage the subtitle stops at the two counts. With 87.46 it
            // gains "Cobertura 87.5%"; arg replaces %1 and leaves the final percent sign alone.
            if (total) subtitulo += u" · "_s + idioma::t(u"Cobertura %1%"_s).arg(umaCasa(*total));
            cabecalhoDasExecucoes(u"frasco"_s, idioma::t(u"Testes do projeto"_s), subtitulo, coluna);
            if (ultima) {
                auto* chip = new QToolButton(caixa);
                chip->setObjectName(u"ultima-execucao"_s);
                // Needs a summary that reports success. A run that failed, or whose output did not
                // yield a success, gets the neutral "Última execução" and the clock icon.
                const bool verificado = resumo && resumo->sucesso;
                chip->setText(idioma::t(verificado ? u"Verificado"_s : u"Última execução"_s));
                chip->setIcon(
                    recursos::iconeDaInterface(verificado ? u"verificado"_s : u"relogio"_s, c.primaria));
                chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                chip->setAutoRaise(true);
                chip->setToolTip(componentes::dicaLiteral(ultima->id));
                coluna->addWidget(chip, 0, Qt::AlignLeft);
            }
            // Hidden when both counts are zero, although the chip above can still appear. Reading
            // ultima->id inside is valid because resumo is filled only when ultima is.
            if (resumo && (resumo->passaram > 0 || resumo->falharam > 0)) {
                auto* linha =
                    componentes::textoSimples(idioma::t(u"%1 passaram · %2 falharam · execução %3"_s)
                                                  .arg(resumo->passaram)
                                                  .arg(resumo->falharam)
                                                  .arg(ultima->id),
                                              tema::Papel::legenda, c.naSuperficieVariante);
                linha->setObjectName(u"resumo-da-execucao"_s);
                coluna->addWidget(linha);
            }
            for (int i = 0; i < comandos.size(); ++i) {
                // A command the index detected in the project's files: its whole text is its label.
                auto* b = componentes::botao(comandos.at(i), "tonal", caixa);
                b->setObjectName(u"comando-%1"_s.arg(i));
                b->setIcon(recursos::iconeDaInterface(u"play"_s, c.primaria));
                const QString comando = comandos.at(i);
                // The key "comando" tells the caller what was chosen; the test list below uses
                // "arquivo". The text is captured by value because it must last until the click.
                QObject::connect(b, &QPushButton::clicked, caixa, [p, comando] {
                    if (p) p->fechar(QVariant(QVariantMap{{u"comando"_s, comando}}));
                });
                coluna->addWidget(b, 0, Qt::AlignLeft);
            }
            coluna->addWidget(componentes::divisor(caixa));
            if (!cobertura.isEmpty()) {
                auto* secao = new QToolButton(caixa);
                secao->setObjectName(u"secao-cobertura"_s);
                secao->setText(total ? idioma::t(u"Cobertura %1%"_s).arg(umaCasa(*total))
                                     : idioma::t(u"Cobertura"_s));
                secao->setIcon(recursos::iconeDaInterface(u"grafico"_s, c.primaria));
                secao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                secao->setAutoRaise(true);
                secao->setCheckable(true);
                coluna->addWidget(secao, 0, Qt::AlignLeft);
                // Starts hidden to match the button, which starts unchecked, so the first click
                // opens the list.
                auto* linhas = new QListWidget(caixa);
                linhas->setObjectName(u"linhas-de-cobertura"_s);
                linhas->setFrameShape(QFrame::NoFrame);
                linhas->setVisible(false);
                // Cutting in the middle keeps both the start of the path and the percentage at the
                // end of the row readable.
                linhas->setTextElideMode(Qt::ElideMiddle);
                // The rows stop at kLinhasDeCobertura, but the percentage on the button comes from
                // the whole list, so the visible rows need not add up to it.
                for (int i = 0;
                     i < std::min<qsizetype>(cobertura.size(), execucoes_do_projeto::kLinhasDeCobertura);
                     ++i) {
                    const CoberturaArquivo& a = cobertura.at(i);
                    // A path from the lcov file: a plain row.
                    new QListWidgetItem(a.caminho + u"  —  "_s +
                                            umaCasa(execucoes_do_projeto::percentualDoArquivo(a)) + u'%',
                                        linhas);
                }
                QObject::connect(secao, &QToolButton::toggled, linhas, &QWidget::setVisible);
                // While hidden the list takes no room; once open it shares the free height equally
                // with the area for tests below, as both have stretch 1.
                coluna->addWidget(linhas, 1);
            }
            if (testes.isEmpty()) {
                auto* nada = componentes::textoSimples(idioma::t(u"Nenhum teste detectado."_s),
                                                       tema::Papel::corpo, c.naSuperficieVariante);
                nada->setObjectName(u"sem-testes"_s);
                nada->setAlignment(Qt::AlignCenter);
                coluna->addWidget(nada, 1);
            } else {
                auto* lista = new QListWidget(caixa);
                lista->setObjectName(u"arquivos-de-teste"_s);
                lista->setFrameShape(QFrame::NoFrame);
                for (const ArquivoIndexado& a : testes) {
                    auto* item = new QListWidgetItem(
                        recursos::iconeDaInterface(u"listaMarcada"_s, c.naSuperficieVariante),
                        a.caminho + u'\n' + a.linguagem, lista);
                    // The visible text joins path and language on two lines, so the bare path is
                    // stored apart for the click handler to read.
                    item->setData(Qt::UserRole, a.caminho);
                }
                QObject::connect(lista, &QListWidget::itemClicked, caixa, [p](QListWidgetItem* item) {
                    if (p)
                        p->fechar(QVariant(QVariantMap{{u"arquivo"_s, item->data(Qt::UserRole).toString()}}));
                });
                coluna->addWidget(lista, 1);
            }
            return caixa;
        },
        opcoes);
    if (!eu || !escolha || !isVisible()) co_return;
    const QVariantMap mapaDaEscolha = escolha->toMap();
    if (mapaDaEscolha.contains(u"comando"_s)) {
        co_await rodarTesteProjeto(mapaDaEscolha.value(u"comando"_s).toString());
    } else if (mapaDaEscolha.contains(u"arquivo"_s)) {
        // The path is joined to the project that was mapped, not to the current _projeto:
        // "tests/a.cpp" under "/p/app" opens "/p/app/tests/a.cpp". QDir::filePath returns an
        // absolute path unchanged.
        co_await editarArquivo(QDir(projeto.caminho).filePath(mapaDaEscolha.value(u"arquivo"_s).toString()));
    }
}

// Finds out where the command comes from, asks the person unless that exact origin is already
// approved, records the approval and starts the task.
QCoro::Task<> ProjetoPainel::rodarTesteProjeto(QString comando) {
    QPointer<ProjetoPainel> eu = this;
    if (_projeto.remoto() || _projeto.naRede() || _projeto.onde != u"local") co_return;
    // What runs is the repository's own script or build: the first run in this project, and
    // every run after it changed, shows it first.
    const QString pasta = _projeto.caminho;
    const comando_de_teste::OrigemDoComando origem = co_await comando_de_teste::origem(pasta, comando);
    if (!eu || !isVisible()) co_return;
    // The approval is looked up by folder, command and the origin's impressao together, so a
    // change in any of the three leads to the question again.
    if (!comando_de_teste::aprovado(_servicos.loja, pasta, comando, origem.impressao)) {
        // Three cases: no known file, a file whose script text can be shown, and a file without
        // such text, where the wording warns that the build and tests may run repository code.
        const QString de =
            origem.arquivo.isEmpty() ? idioma::t(u"Comando detectado nos arquivos do projeto."_s)
            : origem.script
                ? idioma::t(u"Detectado em %1."_s).arg(origem.arquivo)
                : idioma::t(u"Detectado em %1: roda o build e os testes do projeto, que podem executar "
                            u"código do repositório."_s)
                      .arg(origem.arquivo);
        const bool sim = co_await execucoes_do_projeto::confirmarComando(
            this, u"confirmar-teste"_s, idioma::t(u"Rodar os testes do projeto?"_s), de, comando,
            origem.script ? idioma::t(u"O que ele roda (scripts de %1):"_s).arg(origem.arquivo) : QString(),
            origem.script.value_or(QString()), idioma::t(u"Rodar testes"_s));
        if (!eu || !sim) co_return;
        // Stored after the yes and before the start: a refusal records nothing, while a start that
        // fails leaves the approval in place for the next attempt.
        co_await comando_de_teste::aprovar(_servicos.loja, pasta, comando, origem.impressao);
        if (!eu) co_return;
    }
    OpcoesDoComando opcoes;
    opcoes.pasta = _projeto.caminho;
    opcoes.escopo = _projeto.caminho;
    opcoes.porIA = false;
    try {
        const Tarefa t = co_await _servicos.tarefas.iniciar(Zona{}, comando, _conversaId,
                                                            idioma::t(u"Testes · %1"_s).arg(comando), opcoes);
        // The task has already started here, so a vanished panel loses the notice and the signal
        // but not the run.
        if (!eu) co_return;
        _avisar(idioma::t(u"Teste iniciado em segundo plano: %1"_s).arg(t.id));
        Q_EMIT tarefaIniciada(t.id);
    } catch (const ErroDeEstado& e) {
        if (eu) _avisar(e.mensagem());
    } catch (const std::exception& e) {
        if (eu) _avisar(QString::fromUtf8(e.what()));
    }
}
