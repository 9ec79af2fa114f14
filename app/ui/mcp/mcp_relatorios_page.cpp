/*
 * Shows scheduled reports and lets the person create, edit, pause, resume and remove them. The
 * section keeps its state in a few fields (reports, loading, busy, error) and rebuilds its whole
 * column from them after a change. Reads run in a coroutine guarded by a life flag and a
 * generation number, while writes go through a shared runner that receives the busy and error
 * fields plus callbacks to redraw and reload. Before a dialog opens the account is captured, and
 * it is checked again once the dialog closes, so an answer given under another account is dropped.
 * The page hosts a section bound to no connection, and the form dialog turns typed words into a
 * schedule.
 */
#include "ui/mcp/mcp_eventos_painel.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* secundario(const QString& texto) {
    QLabel* r = componentes::textoSimples(texto, tema::Papel::subtituloDeLista,
                                          tema::atual().cores().naSuperficieVariante);
    r->setWordWrap(true);
    return r;
}

// The schedule as the dialog's field shows it: the interface language's description when the
// grammar reads it back, else the Portuguese one, which it always reads.
QString agendaEmPalavras(const AgendaDeRelatorio& a) {
    // The test is a round trip: the description is parsed again and must give an equal schedule. A
    // description the parser can't read yields an empty optional, which equals no schedule, so
    // that case also falls through to Portuguese.
    const QString daLingua = a.descrever(Idioma::codigo());
    if (mcp_eventos::interpretarAgenda(daLingua) == a) return daLingua;
    return a.descrever(u"pt"_s);
}

} // namespace

// ---- the section ----------------------------------------------------------------------------

SecaoRelatoriosProgramados::SecaoRelatoriosProgramados(std::optional<ServidorMcp> servidor,
                                                       ServicosDeEventosMcp servicos, QWidget* pai)
    : QWidget(pai), _servidor(std::move(servidor)), _s(std::move(servicos)) {
    setObjectName(u"mcp-relatorios"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    _coluna = new QVBoxLayout;
    _coluna->setSpacing(0);
    fora->addLayout(_coluna);
    // The account whose reports are on screen. _contaMudou compares it with the current one to
    // tell a real switch from a notice that leaves the account as it was.
    _identidade = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    if (_s.aoMudarConta) {
        // The listener holds a QPointer instead of this: it turns null when the section is
        // destroyed, so a late notice does nothing.
        QPointer<SecaoRelatoriosProgramados> eu = this;
        _escutaDaConta = _s.aoMudarConta([eu] {
            if (eu) eu->_contaMudou();
        });
    }
    // The registry's notices: a reload once the connections that can hold reports changed.
    if (_s.aoMudarMcp)
        _recargaPeloMcp = new RecargaPeloMcp(
            _s.aoMudarMcp,
            [this] {
                // The set of usable connections as one text, so that two states can be compared.
                // Slugs "a" and "b" give two lines; turning "b" off leaves just "a", a different
                // text.
                QStringList slugs;
                for (const ServidorMcp& x : compativeis())
                    slugs << x.slug();
                return slugs.join(u'\n');
            },
            [this] { carregar(); }, this);
    // The notice listener is created above, before this first load, so that the load already
    // reaches its marcarCarregado call.
    _montar();
    carregar();
}

// The flag is shared memory that outlives the section. A load or a dialog handler that resumes
// later reads its own copy of the pointer, sees false and stops before it touches a member.
SecaoRelatoriosProgramados::~SecaoRelatoriosProgramados() {
    *_vivo = false;
    ++_geracao;
    QObject::disconnect(_escutaDaConta);
}

// The live list wins over the stored connection, so a bound section sees the current on/off state
// and not the one from its construction. Bound to "a" with "a" and "b" both on, the result is just
// "a"; with "a" off it is empty, and the create button disappears. The tool test is skipped when
// no tool lookup was supplied.
QList<ServidorMcp> SecaoRelatoriosProgramados::compativeis() const {
    QList<ServidorMcp> candidatos;
    if (_s.servidores)
        candidatos = _s.servidores();
    else if (_servidor)
        candidatos = {*_servidor};
    QList<ServidorMcp> r;
    for (const ServidorMcp& x : candidatos) {
        if (!x.ligado) continue;
        if (_servidor && x.slug() != _servidor->slug()) continue;
        if (_s.ferramentas && !mcp_eventos::mcpCompativelComEventos(_s.ferramentas(x))) continue;
        r << x;
    }
    return r;
}

// Starts a load without waiting for it. Calling it while another load is running is fine: the
// newer one takes over through the generation number.
void SecaoRelatoriosProgramados::carregar() {
    assincrono::soltar(_carregarTarefa(this, _vivo), u"[mcp-relatorios] "_s);
}

// Static on purpose in its use: the section comes as a plain pointer and the flag as a copy kept
// in the coroutine's own frame, so the flag can still be read after the section is gone.
QCoro::Task<> SecaoRelatoriosProgramados::_carregarTarefa(SecaoRelatoriosProgramados* eu,
                                                          std::shared_ptr<bool> vivo) {
    // Each load takes its own number. If load 4 is waiting when load 5 starts, load 4 later finds
    // 4 != 5 and leaves without touching the fields, whichever reply arrives first.
    const int g = ++eu->_geracao;
    if (eu->_recargaPeloMcp) eu->_recargaPeloMcp->marcarCarregado();
    // Copied into the frame because s is used again right after the wait, before it is known
    // whether the section still exists.
    const ServicosDeEventosMcp s = eu->_s;
    const auto captura = s.capturar ? s.capturar() : ContextoDaContaApi::Captura{};
    eu->_carregando = true;
    eu->_erro.reset();
    // Drawn before the request, with _carregando set and the old error cleared, so the progress
    // bar shows and the row buttons are disabled while the reply is awaited.
    eu->_montar();
    std::optional<QList<RelatorioProgramado>> lista;
    try {
        QList<RelatorioProgramado> todos = co_await s.listarRelatorios();
        // The account is tested again after the wait and before the reply is taken over. An
        // exception from here or from the request leaves lista empty, which the code below turns
        // into the error message.
        if (s.atual && !s.atual(captura)) ContextoDaContaApi::falharContaMudou();
        lista = std::move(todos);
    } catch (...) {
    }
    // The flag must be tested first: reading eu->_geracao is only valid while the section lives. A
    // superseded load also leaves _carregando alone, since that now belongs to the newer load.
    if (!*vivo || g != eu->_geracao) co_return;
    if (lista) {
        // A bound section keeps the reports whose connection slug matches its own; an unbound one
        // keeps the full list.
        QList<RelatorioProgramado> meus;
        for (const RelatorioProgramado& r : *lista)
            if (!eu->_servidor || r.conexaoSlug == eu->_servidor->slug()) meus << r;
        eu->_relatorios = std::move(meus);
    } else {
        // _relatorios is left as it was, so rows loaded earlier stay visible under the message,
        // with their buttons disabled until a load succeeds.
        eu->_erro = idioma::t(u"Não consegui carregar os relatórios."_s);
    }
    eu->_carregando = false;
    eu->_montar();
}

// Runs one change through the shared runner. tela holds pointers to this section's own fields,
// which is why the life flag goes along with it. Unlike carregar, the reload callback returns its
// task, so the runner can await it.
void SecaoRelatoriosProgramados::fazer(std::function<QCoro::Task<>()> acao) {
    SecaoRelatoriosProgramados* eu = this;
    mcp_eventos_painel::TelaDeMudancas tela;
    tela.ocupado = &_ocupado;
    tela.erro = &_erro;
    tela.redesenhar = [eu] { eu->_montar(); };
    tela.recarregar = [eu, vivo = _vivo] { return _carregarTarefa(eu, vivo); };
    mcp_eventos_painel::fazerMudanca(std::move(tela), _vivo, _s, std::move(acao), u"[mcp-relatorios] "_s);
}

void SecaoRelatoriosProgramados::_contaMudou() {
    // The list is emptied before carregar, whose loading redraw would otherwise still show the
    // previous account's rows. If the account is the same, or there is no way to compare, a redraw
    // is enough.
    if (_s.atual && !_s.atual(_identidade)) {
        _identidade = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
        _relatorios.clear();
        carregar();
        return;
    }
    _montar();
}

void SecaoRelatoriosProgramados::_montar() {
    // A press on a button this rebuild would take away finishes first.
    if (componentes::adiarAteSoltar(this, this, [this] { _montar(); })) return;
    // takeAt(0) repeats because the remaining items move down, and it returns null once the layout
    // is empty. Deleting a layout item doesn't delete its widget, so the widget is removed
    // separately; spacing items have none.
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    const tema::Tema& t = tema::atual();
    // An error also blocks the buttons, so after a failure the person has to retry before changing
    // anything. vazio needs a finished load without error: an empty list during loading or after a
    // failure doesn't prove that there are no reports.
    const bool ocioso = !_carregando && !_ocupado && !_erro;
    const bool vazio = !_carregando && !_erro && _relatorios.isEmpty();
    const QList<ServidorMcp> servidores = compativeis();
    // Shared by the header and the empty-state block. The header uses it when vazio is false and
    // the block when it is true, so one rebuild makes at most one button with this object name.
    const auto botaoNovo = [&](const char* papel) {
        auto* b = componentes::botao(idioma::t(u"Novo relatório"_s), papel);
        b->setObjectName(u"mcp-eventos-novo"_s);
        b->setEnabled(ocioso);
        connect(b, &QPushButton::clicked, this, &SecaoRelatoriosProgramados::novoRelatorio);
        return b;
    };

    auto* cabeca = new QWidget;
    auto* linha = new QHBoxLayout(cabeca);
    linha->setContentsMargins(0, 0, 0, 10);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* titulo = componentes::textoSimples(idioma::t(u"Relatórios programados"_s),
                                               tema::Papel::tituloDeLista, t.cores().naSuperficie, true);
    titulo->setObjectName(u"mcp-eventos-relatorios"_s);
    textos->addWidget(titulo);
    QLabel* apoio =
        componentes::textoSimples(idioma::t(u"A IA consulta a conexão e manda o resultado no chat."_s), 12.0,
                                  t.cores().naSuperficieVariante);
    apoio->setWordWrap(true);
    textos->addWidget(apoio);
    linha->addLayout(textos, 1);
    if (!servidores.isEmpty() && !vazio) linha->addWidget(botaoNovo(nullptr), 0, Qt::AlignBottom);
    _coluna->addWidget(cabeca);

    if (_carregando || _ocupado) {
        auto* barra = new QProgressBar;
        barra->setObjectName(u"mcp-relatorios-progresso"_s);
        // A range of 0 to 0 makes Qt show a moving busy indicator instead of a percentage.
        barra->setRange(0, 0);
        barra->setTextVisible(false);
        barra->setFixedHeight(3);
        _coluna->addWidget(barra);
    }
    if (_erro) {
        auto* caixa = new QWidget;
        auto* l = new QHBoxLayout(caixa);
        l->setContentsMargins(0, 6, 0, 6);
        QLabel* texto = componentes::textoSimples(*_erro, tema::Papel::corpo, t.cores().erro);
        texto->setObjectName(u"mcp-relatorios-erro"_s);
        texto->setWordWrap(true);
        l->addWidget(texto, 1);
        auto* recarregar = componentes::botao(idioma::t(u"Tentar novamente"_s));
        recarregar->setObjectName(u"mcp-relatorios-recarregar"_s);
        // Tests _ocupado rather than ocioso, which is false whenever an error is shown and would
        // leave the retry button disabled for good.
        recarregar->setEnabled(!_ocupado);
        connect(recarregar, &QPushButton::clicked, this, &SecaoRelatoriosProgramados::carregar);
        l->addWidget(recarregar);
        _coluna->addWidget(caixa);
    }
    if (servidores.isEmpty()) {
        QLabel* l = secundario(idioma::t(u"Ligue uma conexão compatível para criar relatórios."_s));
        l->setObjectName(u"mcp-relatorios-sem-conexao"_s);
        _coluna->addWidget(l);
    }
    if (vazio) {
        auto* bloco = new QFrame;
        bloco->setObjectName(u"mcp-eventos-relatorios-vazio"_s);
        // The selector names this one frame. QLabel is itself a QFrame, so a plain QFrame rule
        // would draw the border around the labels inside as well.
        bloco->setStyleSheet(
            u"QFrame#mcp-eventos-relatorios-vazio { border: 1px solid %1; border-radius: %2px; }"_s
                .arg(tema::css(t.cores().cartaoBorda))
                .arg(tema::raio::cartao));
        auto* c = new QVBoxLayout(bloco);
        c->setContentsMargins(16, 14, 16, 14);
        c->setSpacing(6);
        c->addWidget(componentes::iconeFixo(u"relogio"_s, t.cores().naSuperficieVariante, 22), 0,
                     Qt::AlignHCenter);
        QLabel* a = componentes::textoSimples(idioma::t(u"Nenhum relatório programado nesta conexão."_s),
                                              tema::Papel::corpo, t.cores().naSuperficie, true);
        a->setAlignment(Qt::AlignCenter);
        a->setWordWrap(true);
        c->addWidget(a);
        QLabel* b = secundario(idioma::t(u"Ex.: “toda segunda 9h, as contas que vencem na semana”."_s));
        b->setAlignment(Qt::AlignCenter);
        c->addWidget(b);
        if (!servidores.isEmpty()) c->addWidget(botaoNovo("preenchido"), 0, Qt::AlignHCenter);
        _coluna->addWidget(bloco);
    }
    for (const RelatorioProgramado& r : _relatorios) {
        auto* c = new QFrame;
        c->setObjectName(u"mcp-eventos-relatorio-"_s + r.id);
        c->setProperty("papel", u"cartao"_s);
        auto* coluna = new QVBoxLayout(c);
        coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        coluna->setSpacing(tema::espaco::xxs);
        auto* topo = new QHBoxLayout;
        QLabel* nome =
            componentes::textoSimples(r.nome, tema::Papel::tituloDeLista, t.cores().naSuperficie, true);
        nome->setWordWrap(true);
        topo->addWidget(nome, 1);
        if (r.pausado) {
            QLabel* pausado =
                componentes::textoSimples(idioma::t(u"Pausado"_s), tema::Papel::pilula, t.cores().erro, true);
            pausado->setObjectName(u"pausado"_s);
            topo->addWidget(pausado, 0, Qt::AlignTop);
        }
        coluna->addLayout(topo);
        // Described directly in the interface language, without the round trip of
        // agendaEmPalavras, because this text is only read by the person and isn't parsed back.
        coluna->addWidget(secundario(r.agenda.descrever(Idioma::codigo()) + u" · "_s + r.fuso));
        if (r.motivo && !r.motivo->trimmed().isEmpty()) {
            QLabel* motivo =
                componentes::textoSimples(*r.motivo, tema::Papel::subtituloDeLista, t.cores().erro);
            motivo->setObjectName(u"motivo"_s);
            motivo->setWordWrap(true);
            coluna->addWidget(motivo);
        }
        auto* botoes = new QHBoxLayout;
        botoes->addStretch(1);
        auto* pausa = componentes::botao(r.pausado ? idioma::t(u"Retomar"_s) : idioma::t(u"Pausar"_s));
        pausa->setObjectName(u"mcp-eventos-alternar-"_s + r.id);
        auto* editar = componentes::botao(idioma::t(u"Editar"_s));
        editar->setObjectName(u"mcp-eventos-editar-"_s + r.id);
        auto* remover = componentes::botao(idioma::t(u"Remover"_s), "perigo");
        remover->setObjectName(u"mcp-eventos-remover-"_s + r.id);
        for (QPushButton* b : {pausa, editar, remover}) {
            b->setEnabled(ocioso);
            botoes->addWidget(b);
        }
        coluna->addLayout(botoes);
        // Each handler keeps its own copy of the report: the loop's reference points into
        // _relatorios, which a reload replaces.
        connect(pausa, &QPushButton::clicked, this, [this, r] { alternarPausa(r); });
        connect(editar, &QPushButton::clicked, this, [this, r] { editarRelatorio(r); });
        connect(remover, &QPushButton::clicked, this, [this, r] { removerRelatorio(r); });
        _coluna->addSpacing(6);
        _coluna->addWidget(c);
    }
}

// Gives the connection a new report will belong to, or nothing if none is usable or the dialog is
// dismissed. A bound section answers without asking, since compativeis has already narrowed the
// list to its slug.
std::optional<ServidorMcp> SecaoRelatoriosProgramados::_escolherServidor() {
    const QList<ServidorMcp> servidores = compativeis();
    if (servidores.isEmpty()) return std::nullopt;
    if (_servidor) return servidores.first();
    // Unbound: the person names the connection, even when only one is there.
    QDialog d(this);
    d.setObjectName(u"relatorios-escolher"_s);
    d.setWindowTitle(idioma::t(u"Escolher conexão"_s));
    auto* coluna = new QVBoxLayout(&d);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Escolher conexão"_s), "tituloDeLista"));
    std::optional<ServidorMcp> escolhido;
    for (const ServidorMcp& x : servidores) {
        auto* b = componentes::botao(componentes::textoDeBotao(x.nome));
        b->setObjectName(u"relatorios-mcp-"_s + x.slug());
        // The references to d and escolhido hold because the handler fires while exec() below is
        // still running in this method. The choice is stored before accept ends that loop.
        connect(b, &QPushButton::clicked, &d, [&d, &escolhido, x] {
            escolhido = x;
            d.accept();
        });
        coluna->addWidget(b);
    }
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return escolhido;
}

void SecaoRelatoriosProgramados::novoRelatorio() {
    if (_ocupado) return;
    const auto captura = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    // exec() runs a nested event loop in which the section can be destroyed. This local copy of
    // the flag stays readable then, whereas the member _vivo would not.
    const auto vivo = _vivo;
    const std::optional<ServidorMcp> servidor = _escolherServidor();
    // The flag comes first, so that _s is read only if the section is still there. Captura dates
    // from before the first dialog, so a switch during either dialog cancels the creation.
    if (!*vivo || !servidor || (_s.atual && !_s.atual(captura))) return;
    FormularioDeRelatorio f(nullptr, _s.fuso ? _s.fuso() : QString(), this);
    if (f.exec() != QDialog::Accepted || !*vivo || (_s.atual && !_s.atual(captura))) return;
    // FormularioDeRelatorio::accept already insists on a readable schedule; this test keeps the
    // dereference below valid on its own.
    const auto agenda = f.agenda();
    if (!agenda) return;
    const ServicosDeEventosMcp s = _s;
    const ServidorMcp x = *servidor;
    const QString fuso = f.fuso(), nome = f.nome(), pedido = f.pedido();
    const AgendaDeRelatorio a = *agenda;
    // Everything is captured by value, since the action may still be waiting for its reply after
    // this method has returned and its locals are gone.
    fazer([s, x, fuso, nome, pedido, a]() -> QCoro::Task<> {
        co_await s.criarRelatorio(a, fuso, x.url, nome, pedido, x.slug());
    });
}

void SecaoRelatoriosProgramados::editarRelatorio(const RelatorioProgramado& r) {
    if (_ocupado) return;
    const auto captura = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    const auto vivo = _vivo;
    // Prefilled from the report, including its own time zone instead of the default used for new
    // ones. The connection can't be changed here: the call below sends the id and the edited
    // fields, but no url or slug.
    FormularioDeRelatorio f(&r, r.fuso, this);
    if (f.exec() != QDialog::Accepted || !*vivo || (_s.atual && !_s.atual(captura))) return;
    const auto agenda = f.agenda();
    if (!agenda) return;
    const ServicosDeEventosMcp s = _s;
    const QString id = r.id, fuso = f.fuso(), nome = f.nome(), pedido = f.pedido();
    const AgendaDeRelatorio a = *agenda;
    fazer([s, id, a, fuso, nome, pedido]() -> QCoro::Task<> {
        co_await s.editarRelatorio(id, a, fuso, nome, pedido);
    });
}

// The direction follows r.pausado as it was when the row was drawn. No dialog opens, so there is
// no nested event loop to guard against and the account is not captured here.
void SecaoRelatoriosProgramados::alternarPausa(const RelatorioProgramado& r) {
    const ServicosDeEventosMcp s = _s;
    const QString id = r.id;
    if (r.pausado)
        fazer([s, id]() -> QCoro::Task<> { co_await s.retomarRelatorio(id); });
    else
        fazer([s, id]() -> QCoro::Task<> { co_await s.pausarRelatorio(id); });
}

void SecaoRelatoriosProgramados::removerRelatorio(const RelatorioProgramado& r) {
    if (_ocupado) return;
    const auto captura = _s.capturar ? _s.capturar() : ContextoDaContaApi::Captura{};
    const auto vivo = _vivo;
    // The confirmation shows the report's name, while the removal itself goes by id, so two
    // reports with the same name are not confused.
    QDialog pergunta(this);
    pergunta.setObjectName(u"confirmar-remocao"_s);
    componentes::montarConfirmacao(&pergunta, idioma::t(u"Remover relatório?"_s), r.nome,
                                   tema::atual().cores().erro, idioma::t(u"Cancelar"_s),
                                   idioma::t(u"Remover"_s), "perigo");
    if (pergunta.exec() != QDialog::Accepted || !*vivo || (_s.atual && !_s.atual(captura))) return;
    const ServicosDeEventosMcp s = _s;
    const QString id = r.id;
    fazer([s, id]() -> QCoro::Task<> { co_await s.removerRelatorio(id); });
}

// ---- the page -------------------------------------------------------------------------------

RelatoriosProgramadosPage::RelatoriosProgramadosPage(ServicosDeEventosMcp servicos, QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"relatorios-programados"_s);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(componentes::barraDePagina(nullptr, idioma::t(u"Relatórios programados"_s)));
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna);
    // With nullopt the section is unbound: it lists the reports of all connections and asks for
    // one when a report is created.
    _secao = new SecaoRelatoriosProgramados(std::nullopt, std::move(servicos));
    coluna->addWidget(_secao);
    // The stretch takes the spare height, which keeps a short section at the top of the page.
    coluna->addStretch(1);
    fora->addWidget(rolagem, 1);
}

EntradaRelatoriosProgramados::EntradaRelatoriosProgramados(std::function<void()> aoAbrir, QWidget* pai)
    : QFrame(pai), _aoAbrir(std::move(aoAbrir)) {
    setObjectName(u"conexoes-relatorios"_s);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(idioma::t(u"Relatórios programados"_s));
    const tema::Tema& t = tema::atual();
    // Limited to this frame by its object name, or the labels on the card, being QFrames too,
    // would get the border.
    setStyleSheet(u"QFrame#conexoes-relatorios { border: 1px solid %1; border-radius: %2px; }"_s
                      .arg(tema::css(t.cores().cartaoBorda))
                      .arg(tema::raio::cartao));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    linha->setSpacing(tema::espaco::m);
    linha->addWidget(componentes::iconeFixo(u"relogio"_s, t.cores().primaria, 20));
    linha->addWidget(componentes::textoSimples(idioma::t(u"Relatórios programados"_s),
                                               tema::Papel::tituloDeLista, t.cores().naSuperficie, true),
                     1);
    linha->addWidget(componentes::iconeFixo(u"chevronDireita"_s, t.cores().naSuperficieVariante, 18));
}

// Makes the whole card act like a button. The release must be of the left button and inside the
// card, so pressing, dragging off and letting go cancels. An empty callback is skipped.
void EntradaRelatoriosProgramados::mouseReleaseEvent(QMouseEvent* evento) {
    QFrame::mouseReleaseEvent(evento);
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()) && _aoAbrir)
        _aoAbrir();
}

// ---- the report dialog ----------------------------------------------------------------------

FormularioDeRelatorio::FormularioDeRelatorio(const RelatorioProgramado* existente, QString fusoPadrao,
                                             QWidget* pai)
    : QDialog(pai) {
    // One dialog for two uses: a null existente means a new report, otherwise the fields start
    // with its values. The pointer is read only during construction and isn't kept.
    setObjectName(u"formulario-relatorio"_s);
    setModal(true);
    setWindowTitle(existente ? idioma::t(u"Editar relatório"_s) : idioma::t(u"Novo relatório"_s));
    setMinimumWidth(440);
    setMaximumWidth(480 + 2 * tema::espaco::g);
    if (existente) {
        // The stored schedule and the exact text shown for it are kept as a pair, which lets
        // agenda() recognise a field that was not edited.
        _guardada = existente->agenda;
        _agendaMostrada = agendaEmPalavras(existente->agenda);
    }
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    coluna->addWidget(componentes::rotulo(windowTitle(), "tituloDeLista"));

    coluna->addWidget(componentes::rotulo(idioma::t(u"Nome"_s), "secundario"));
    campoNome = new QLineEdit(existente ? existente->nome : QString());
    campoNome->setObjectName(u"mcp-eventos-nome"_s);
    // QLineEdit enforces its limit itself. QPlainTextEdit has no such setting, hence the handler
    // further down for the request.
    campoNome->setMaxLength(120);
    coluna->addWidget(campoNome);

    coluna->addWidget(componentes::rotulo(idioma::t(u"O que pedir"_s), "secundario"));
    campoPedido = new QPlainTextEdit(existente ? existente->pedido : QString());
    campoPedido->setObjectName(u"mcp-eventos-pedido"_s);
    // The height follows the font: with a line spacing of 16 pixels the field ranges from 44 (2 *
    // 16 + 12) to 92 (5 * 16 + 12), and longer text scrolls.
    const int linha = campoPedido->fontMetrics().lineSpacing();
    campoPedido->setMinimumHeight(2 * linha + 12);
    campoPedido->setMaximumHeight(5 * linha + 12);
    coluna->addWidget(campoPedido);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Quando"_s), "secundario"));
    campoAgenda = new QLineEdit(_agendaMostrada);
    campoAgenda->setObjectName(u"mcp-eventos-quando"_s);
    campoAgenda->setPlaceholderText(idioma::t(u"toda segunda 9h"_s));
    coluna->addWidget(campoAgenda);
    _leitura = componentes::rotuloDeTexto();
    _leitura->setObjectName(u"leitura"_s);
    _leitura->setWordWrap(true);
    coluna->addWidget(_leitura);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Fuso horário (IANA)"_s), "secundario"));
    campoFuso = new QLineEdit(existente ? existente->fuso : fusoPadrao);
    campoFuso->setObjectName(u"mcp-eventos-fuso"_s);
    coluna->addWidget(campoFuso);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    _salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvar->setObjectName(u"mcp-eventos-salvar"_s);
    botoes->addWidget(cancelar);
    botoes->addWidget(_salvar);
    coluna->addSpacing(tema::espaco::p);
    coluna->addLayout(botoes);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // accept is virtual, so this connection reaches the override in this class and its check, not
    // the base version directly.
    connect(_salvar, &QPushButton::clicked, this, &QDialog::accept);
    // The fields stand out from the dialog's own background.
    setStyleSheet(u"QLineEdit, QPlainTextEdit { border: 1px solid %1; }"_s.arg(
        tema::css(tema::atual().cores().contornoVariante)));
    connect(campoNome, &QLineEdit::textChanged, this, &FormularioDeRelatorio::_atualizar);
    connect(campoPedido, &QPlainTextEdit::textChanged, this, [this] {
        // At most 8000 characters of request.
        if (campoPedido->toPlainText().size() > 8000) {
            // Pasting 8200 characters leaves the first 8000. setPlainText emits textChanged again,
            // but the nested call finds exactly 8000 and doesn't cut, so it ends there. It also
            // sends the cursor to the start, which the next line corrects.
            campoPedido->setPlainText(campoPedido->toPlainText().left(8000));
            campoPedido->moveCursor(QTextCursor::End);
        }
        _atualizar();
    });
    connect(campoAgenda, &QLineEdit::textChanged, this, &FormularioDeRelatorio::_atualizar);
    connect(campoFuso, &QLineEdit::textChanged, this, &FormularioDeRelatorio::_atualizar);
    // Setting the initial texts came before the connections, so no signal has run this yet.
    // Without the call, a blank form would open with Salvar enabled and no reading under the
    // schedule. It needs _leitura and _salvar to exist.
    _atualizar();
}

// This and the next two getters trim, so a field with only spaces counts as empty in podeSalvar
// and what is sent has no stray spaces at its ends.
QString FormularioDeRelatorio::nome() const {
    return campoNome->text().trimmed();
}
QString FormularioDeRelatorio::pedido() const {
    return campoPedido->toPlainText().trimmed();
}
QString FormularioDeRelatorio::fuso() const {
    return campoFuso->text().trimmed();
}
// While the field still holds the text it opened with, the stored schedule is returned as is
// instead of being parsed again, so changing only the name can't alter the schedule. A new report
// has no stored one and is always parsed; unreadable text gives an empty optional.
std::optional<AgendaDeRelatorio> FormularioDeRelatorio::agenda() const {
    if (_guardada && campoAgenda->text() == _agendaMostrada) return _guardada;
    return mcp_eventos::interpretarAgenda(campoAgenda->text());
}

bool FormularioDeRelatorio::podeSalvar() const {
    return agenda() && !nome().isEmpty() && !pedido().isEmpty() && !fuso().isEmpty();
}

// Shows how the typed schedule was understood, in the interface language, so a misreading is
// visible before saving. The reading and the Salvar button both rest on agenda(), so they agree.
void FormularioDeRelatorio::_atualizar() {
    const tema::Tema& t = tema::atual();
    const auto a = agenda();
    _leitura->setText(a ? a->descrever(Idioma::codigo()) : idioma::t(u"Agenda não reconhecida."_s));
    _leitura->setStyleSheet(componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::subtituloDeLista),
                                                              a ? t.cores().primaria : t.cores().erro));
    _salvar->setEnabled(podeSalvar());
}

// Repeats the rule behind the disabled button for every call to accept. Callers can therefore take
// Accepted to mean that name, request and zone are filled in and the schedule was readable.
void FormularioDeRelatorio::accept() {
    if (!podeSalvar()) return;
    QDialog::accept();
}
