/*
 * Turns a list of long missions into a filtered, searchable central with row actions. Pure
 * functions pick names, labels, icons, texts and allowed actions, and agirNaMissao carries out a
 * chosen action as a coroutine. CentralDeMissoes holds the missions, filter, search and remembered
 * choice; each change goes through _redesenhar, which filters and sorts once and feeds
 * ListaDeMissoes and the detail. The list builds rows only for the part in view, a few per turn of
 * the event loop. While the central is hidden it only notes that a redraw is due, and showEvent
 * does it.
 */
#include "ui/tarefas/tarefas_longas_central.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/tarefas/tarefas_longas_detalhe.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarefas_longas_central {

// A plain name that is never translated, so the chips' object names built from it stay the same in
// every language. The return after the switch only serves a value outside the enum.
QString nomeDoFiltro(FiltroDeMissoes filtro) {
    switch (filtro) {
    case FiltroDeMissoes::todas:
        return u"todas"_s;
    case FiltroDeMissoes::execucao:
        return u"execucao"_s;
    case FiltroDeMissoes::pausadas:
        return u"pausadas"_s;
    case FiltroDeMissoes::concluidas:
        return u"concluidas"_s;
    case FiltroDeMissoes::falhas:
        return u"falhas"_s;
    }
    return QString();
}

// Gives the Portuguese source text, not yet translated: _redesenhar passes it through idioma::t.
// rotuloDaAcao differs here, as its result is already translated.
QString rotuloDoFiltro(FiltroDeMissoes filtro) {
    switch (filtro) {
    case FiltroDeMissoes::todas:
        return u"Todas"_s;
    case FiltroDeMissoes::execucao:
        return u"Em execução"_s;
    case FiltroDeMissoes::pausadas:
        return u"Pausadas"_s;
    case FiltroDeMissoes::concluidas:
        return u"Concluídas"_s;
    case FiltroDeMissoes::falhas:
        return u"Falhas"_s;
    }
    return QString();
}

// The fixed part of the object names of an action's widgets: "linha-acao-pausar" on the row,
// "menu-pausar" in the pop-up and "folha-pausar" in the sheet.
QString nomeDaAcao(AcaoDaMissao acao) {
    switch (acao) {
    case AcaoDaMissao::abrirConversa:
        return u"abrirConversa"_s;
    case AcaoDaMissao::pausar:
        return u"pausar"_s;
    case AcaoDaMissao::retomar:
        return u"retomar"_s;
    case AcaoDaMissao::parar:
        return u"parar"_s;
    case AcaoDaMissao::copiarResumo:
        return u"copiarResumo"_s;
    }
    return QString();
}

// Already translated when returned, so callers put it on screen as it is.
QString rotuloDaAcao(AcaoDaMissao acao) {
    switch (acao) {
    case AcaoDaMissao::abrirConversa:
        return idioma::t(u"Abrir conversa"_s);
    case AcaoDaMissao::pausar:
        return idioma::t(u"Pausar"_s);
    case AcaoDaMissao::retomar:
        return idioma::t(u"Retomar"_s);
    case AcaoDaMissao::parar:
        return idioma::t(u"Parar missão"_s);
    case AcaoDaMissao::copiarResumo:
        return idioma::t(u"Copiar resumo"_s);
    }
    return QString();
}

// A key for recursos::iconeDaInterface, not a text: it has to match an icon known by that name.
QString iconeDaAcao(AcaoDaMissao acao) {
    switch (acao) {
    case AcaoDaMissao::abrirConversa:
        return u"conversa"_s;
    case AcaoDaMissao::pausar:
        return u"pausa"_s;
    case AcaoDaMissao::retomar:
        return u"play"_s;
    case AcaoDaMissao::parar:
        return u"parar"_s;
    case AcaoDaMissao::copiarResumo:
        return u"copiar"_s;
    }
    return QString();
}

// One rule for both the chips' counts and the list, so a chip's number is what the list shows when
// nothing is searched. The "falhas" filter joins the stopped missions with those that reached a
// limit.
bool missaoNoFiltro(const MissaoLonga& missao, FiltroDeMissoes filtro) {
    switch (filtro) {
    case FiltroDeMissoes::todas:
        return true;
    case FiltroDeMissoes::execucao:
        return missao.emAndamento();
    case FiltroDeMissoes::pausadas:
        return missao.estado == EstadoMissaoLonga::pausada;
    case FiltroDeMissoes::concluidas:
        return missao.estado == EstadoMissaoLonga::concluida;
    case FiltroDeMissoes::falhas:
        return missao.estado == EstadoMissaoLonga::parada ||
               missao.estado == EstadoMissaoLonga::limiteAtingido;
    }
    return false;
}

// Keeps the missions that pass both the filter and the search, running ones first and then the
// most recently updated. The first of the result matters beyond its place: _selecionadaEntre falls
// back to it when no remembered mission is left.
QList<MissaoLonga> filtrarMissoes(const QList<MissaoLonga>& missoes, const QString& busca,
                                  FiltroDeMissoes filtro) {
    // Trimmed and lowered once for the whole list; a search of blanks only becomes empty and
    // leaves every mission in.
    const QString termo = busca.trimmed().toLower();
    // Positions are sorted and each mission copied once: sorting the missions themselves moved
    // hundreds of them, each with its milestones, many times over.
    struct Chave {
        qsizetype i;
        bool emAndamento;
        qint64 atualizadaEm;
    };
    QList<Chave> chaves;
    for (qsizetype i = 0; i < missoes.size(); ++i) {
        const MissaoLonga& m = missoes[i];
        if (!missaoNoFiltro(m, filtro)) continue;
        // The term may sit anywhere in one of the four fields, whatever the case: "gpt" finds a
        // mission whose model reads "Minha-GPT". The whole term is looked for within a single
        // field, so two words split over two fields do not match.
        if (!termo.isEmpty() && !m.pedido.toLower().contains(termo) && !m.modelo.toLower().contains(termo) &&
            !m.provedorId.toLower().contains(termo) && !m.executor.toLower().contains(termo))
            continue;
        chaves << Chave{i, m.emAndamento(), m.atualizadaEm};
    }
    // Running beats any date. With a running mission updated at 100, a paused one at 900 and a
    // running one at 300, the order is 300, 100, 900. Missions equal in both keys keep their
    // incoming order, so rows do not swap places between two redraws of the same data.
    std::stable_sort(chaves.begin(), chaves.end(), [](const Chave& a, const Chave& b) {
        if (a.emAndamento != b.emAndamento) return a.emAndamento;
        return a.atualizadaEm > b.atualizadaEm;
    });
    QList<MissaoLonga> r;
    r.reserve(chaves.size());
    for (const Chave& c : std::as_const(chaves))
        r << missoes[c.i];
    return r;
}

// A blank request still needs something to show, so the title is never empty.
QString tituloDaMissao(const MissaoLonga& missao) {
    const QString t = missao.pedido.trimmed();
    return t.isEmpty() ? idioma::t(u"Missão de Código"_s) : t;
}

QString executorDaMissao(const MissaoLonga& missao) {
    const QString t = missao.executor.trimmed();
    return t.isEmpty() ? idioma::t(u"Não informado"_s) : t;
}

// At most two units, the smaller padded to two digits: 3 725 000 ms is 3725 s and reads "1h
// 02min", 65 000 ms reads "1min 05s" and 9 500 ms reads "9s". A negative duration counts as zero
// and reads "0s".
QString duracaoCurtaDaMissao(qint64 duracaoMs) {
    const qint64 segundosTotais = std::max<qint64>(0, duracaoMs) / 1000;
    const qint64 h = segundosTotais / 3600;
    const qint64 m = (segundosTotais / 60) % 60;
    const qint64 s = segundosTotais % 60;
    // Units written the same in every language, as the other duration texts of the program.
    if (h > 0) return u"%1h %2min"_s.arg(h).arg(m, 2, 10, QChar(u'0'));
    // Reached only below one hour, so m is the whole number of minutes here and zero means seconds
    // alone.
    if (m < 1) return u"%1s"_s.arg(s);
    return u"%1min %2s"_s.arg(m).arg(s, 2, 10, QChar(u'0'));
}

// Amounts are in cents. Spending 250 of a budget of 1000 gives 25%.
QString custoDaMissao(const MissaoLonga& missao) {
    const QString custo = formatos::formatarDinheiro(double(missao.custoCentavos));
    const std::optional<qint64> orcamento = missao.orcamentoMaximoCentavos;
    // No budget and a budget below one cent both read as no ceiling, which also keeps zero out of
    // the division below.
    if (!orcamento || *orcamento < 1)
        return idioma::t(u"{custo} gasto · sem teto de orçamento"_s).replace(u"{custo}"_s, custo);
    // The share may pass 100, since spending can exceed the budget, but stops at 999 so the text
    // stays short: 50 cents spent of a budget of 1 would be 5000% and shows as 999%.
    const double p = std::clamp(double(missao.custoCentavos) * 100.0 / double(*orcamento), 0.0, 999.0);
    // The parts are put in by name, so a translation is free to order them differently.
    return idioma::t(u"{custo} de {orcamento} · {p}%"_s)
        .replace(u"{custo}"_s, custo)
        .replace(u"{orcamento}"_s, formatos::formatarDinheiro(double(*orcamento)))
        .replace(u"{p}"_s, QString::number(qint64(std::round(p))));
}

// The provider stands in only when the model is blank; the executor always has a text, so the line
// is never empty.
QString subtituloDaMissao(const MissaoLonga& missao) {
    QStringList partes;
    const QString modelo =
        missao.modelo.trimmed().isEmpty() ? missao.provedorId.trimmed() : missao.modelo.trimmed();
    if (!modelo.isEmpty()) partes << modelo;
    partes << executorDaMissao(missao);
    return partes.join(u" · "_s);
}

namespace {
// Unlike the row's subtitle, both are given when present, provider first. The result is empty when
// both are blank.
QString modeloEProvedor(const MissaoLonga& missao) {
    QStringList partes;
    if (!missao.provedorId.trimmed().isEmpty()) partes << missao.provedorId.trimmed();
    if (!missao.modelo.trimmed().isEmpty()) partes << missao.modelo.trimmed();
    return partes.join(u" · "_s);
}
} // namespace

// Plain text for the clipboard, one item per line, in the current language. It describes the copy
// of the mission it is given, so the duration and the cost are those of that copy.
QString resumoDaMissao(const MissaoLonga& missao) {
    return QStringList{
        tituloDaMissao(missao),
        idioma::t(u"Estado: {estado}"_s)
            .replace(u"{estado}"_s, idioma::t(visualDaMissao(missao.estado).rotulo)),
        idioma::t(u"Modelo: {modelo}"_s).replace(u"{modelo}"_s, modeloEProvedor(missao)),
        idioma::t(u"Executor: {executor}"_s).replace(u"{executor}"_s, executorDaMissao(missao)),
        idioma::t(u"Ciclo {n}"_s).replace(u"{n}"_s, QString::number(missao.ciclo)) + u" · "_s +
            duracaoCurtaDaMissao(missao.duracao()),
        idioma::t(u"Custo: {custo}"_s).replace(u"{custo}"_s, custoDaMissao(missao))}
        .join(u'\n');
}

// Colour, icon name and label of a state. The label is source text that callers translate, and the
// colours are read from the current theme at each call, so an icon picks up a changed theme when
// it is next painted.
VisualDaMissao visualDaMissao(EstadoMissaoLonga estado) {
    const tema::Cores& c = tema::atual().cores();
    // A fixed colour rather than one of the theme's, shared by the two waits on a connection.
    const QColor laranja(0xF5, 0x7C, 0x00);
    switch (estado) {
    case EstadoMissaoLonga::ativa:
        return {c.primaria, u"atualizar"_s, u"Em execução"_s};
    case EstadoMissaoLonga::aguardandoTarefa:
        // A theme may leave its tertiary colour unset; an invalid QColor would not paint as
        // intended, so the secondary one takes its place.
        return {c.terciaria.isValid() ? c.terciaria : c.secundaria, u"terminal"_s, u"Aguardando tarefa"_s};
    case EstadoMissaoLonga::aguardandoRede:
        return {laranja, u"globoRiscado"_s, u"Aguardando rede"_s};
    case EstadoMissaoLonga::aguardandoSsh:
        return {laranja, u"servidor"_s, u"Aguardando SSH"_s};
    case EstadoMissaoLonga::aguardandoContinuacao:
        return {c.naSuperficieVariante, u"play"_s, u"Aguardando continuação"_s};
    case EstadoMissaoLonga::pausada:
        return {c.naSuperficieVariante, u"pausaCirculo"_s, u"Pausada"_s};
    case EstadoMissaoLonga::concluida:
        return {QColor(0x38, 0x8E, 0x3C), u"verificado"_s, u"Concluída"_s};
    case EstadoMissaoLonga::limiteAtingido:
        return {c.erro, u"relogio"_s, u"Limite atingido"_s};
    case EstadoMissaoLonga::parada:
        return {c.erro, u"parar"_s, u"Parada"_s};
    }
    return {c.naSuperficieVariante, u"info"_s, QString()};
}

// The order carries meaning: a wide row under the pointer shows only the first two as buttons. A
// running mission with control gives pause and stop first, then open and copy; without control
// only open and copy remain, and those become the two buttons. The menu and the sheet list them
// all.
QList<AcaoDaMissao> acoesDaMissao(const MissaoLonga& missao, bool permiteControle) {
    QList<AcaoDaMissao> r;
    if (permiteControle && missao.emAndamento()) r << AcaoDaMissao::pausar;
    if (permiteControle && (missao.estado == EstadoMissaoLonga::pausada ||
                            missao.estado == EstadoMissaoLonga::aguardandoContinuacao))
        r << AcaoDaMissao::retomar;
    if (permiteControle && missao.emAndamento()) r << AcaoDaMissao::parar;
    r << AcaoDaMissao::abrirConversa << AcaoDaMissao::copiarResumo;
    return r;
}

namespace {
// Returns a list of its own, so agirNaMissao can wait between tasks while their states change
// without disturbing the loop. A task's state in it is the one at the time of the call.
QList<Tarefa> tarefasNoEstado(const Tarefas& tarefas, const QString& conversaId,
                              std::initializer_list<models::EstadoTarefa> estados) {
    QList<Tarefa> r;
    for (const Tarefa& t : tarefas.daConversa(conversaId))
        if (std::find(estados.begin(), estados.end(), t.estado) != estados.end()) r << t;
    return r;
}
} // namespace

// The mission comes by value because the row that asked may be gone before the coroutine ends. The
// services are references used after each wait and must outlive it; contexto may vanish and is
// tested before use.
QCoro::Task<> agirNaMissao(QPointer<QWidget> contexto, MissaoLonga missao, AcaoDaMissao acao,
                           SessoesDoTurno& sessoes, ConversaAberta& aberta, MissoesDoTurno& missoes,
                           Tarefas& tarefas, MissoesLongas& missoesLongas, TelasNoLayout& telas) {
    const QString conversa = missao.conversaId;
    // Nothing is done for a conversation that is not visible. Pausing and resuming ask again after
    // their waits, since the answer may have changed meanwhile.
    if (!tarefas.conversaVisivel(conversa)) co_return;
    switch (acao) {
    case AcaoDaMissao::abrirConversa: {
        // Taken before the wait, so the navigator sent home is the one in use when the action was
        // chosen; the QPointer turns null if it is destroyed while the conversation opens.
        QPointer<Navegador> navegador = Navegador::atual();
        auto abrir = aberta.abrirConversa(conversa);
        co_await std::move(abrir);
        // Back to the home screen, which shows the conversation now.
        if (navegador) {
            telas.fechar();
            navegador->voltarAoInicio();
        }
        break;
    }
    case AcaoDaMissao::pausar: {
        sessoes.pararEm(conversa, false);
        // Only running tasks are paused, one after the other, and the mission itself is marked
        // last, once they have been dealt with.
        for (const Tarefa& t : tarefasNoEstado(tarefas, conversa, {models::EstadoTarefa::rodando})) {
            auto pausa = tarefas.pausar(t.id);
            co_await std::move(pausa);
        }
        if (tarefas.conversaVisivel(conversa)) {
            auto m = missoesLongas.pausar(conversa, u"Pausada pela pessoa."_s);
            co_await std::move(m);
        }
        break;
    }
    case AcaoDaMissao::retomar: {
        // Stays true when there is no paused task at all, so such a mission goes straight on to
        // its own resumption.
        bool todas = true;
        for (const Tarefa& t : tarefasNoEstado(tarefas, conversa, {models::EstadoTarefa::pausada})) {
            auto volta = tarefas.retomar(t.id);
            // One task that fails to come back does not end the loop: the others are still
            // resumed, but the mission's turn is then not restarted.
            if (!co_await std::move(volta)) todas = false;
        }
        const QString mensagem = missao.ultimaMensagemId;
        // The turn restarts from the mission's last message, so without one there is nothing to
        // resume from.
        if (todas && tarefas.conversaVisivel(conversa) && !mensagem.isEmpty()) {
            auto retomada = missoes.retomarTarefa(conversa, mensagem, false);
            co_await std::move(retomada);
        }
        break;
    }
    case AcaoDaMissao::parar: {
        // The mission stops first, with this reason: stopped, no task's end starts another cycle,
        // and the reason on record is this one while the tasks stop.
        sessoes.pararEm(conversa, false);
        // Called before the loop but awaited after it, so the stopping of the tasks does not wait
        // for this call to finish.
        auto m = missoesLongas.parar(conversa, u"Parada pela pessoa."_s);
        // Paused tasks are included, unlike when pausing: left out, they could still be resumed
        // after their mission was stopped.
        for (const Tarefa& t :
             tarefasNoEstado(tarefas, conversa, {models::EstadoTarefa::rodando, models::EstadoTarefa::pausada})) {
            auto parada = tarefas.parar(t.id);
            co_await std::move(parada);
        }
        co_await std::move(m);
        break;
    }
    case AcaoDaMissao::copiarResumo: {
        // The text is copied whether or not the asking widget still exists; only the notice needs
        // it.
        if (QClipboard* area = QGuiApplication::clipboard()) area->setText(resumoDaMissao(missao));
        if (contexto) AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"Resumo copiado"_s));
        break;
    }
    }
}

} // namespace tarefas_longas_central

using namespace tarefas_longas_central;

// -- The sideways row.

FaixaRolavelDasTarefasLongas::FaixaRolavelDasTarefasLongas(QWidget* faixa, QWidget* pai) : QScrollArea(pai) {
    // Holds a row of widgets that may be wider than the screen, with both scroll bars hidden: the
    // wheel moves it sideways.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the strip.
    setWidget(faixa);
    // The height is read once, here, so the strip needs its widgets in it before it is handed
    // over, as CentralDeMissoes does with its chips.
    setFixedHeight(faixa->sizeHint().height());
}

void FaixaRolavelDasTarefasLongas::wheelEvent(QWheelEvent* evento) {
    const QPoint passo = evento->angleDelta();
    // The axis with the larger movement decides, so an ordinary vertical wheel also moves the
    // strip; on a tie the vertical one is used.
    const int delta = std::abs(passo.x()) > std::abs(passo.y()) ? passo.x() : passo.y();
    QScrollBar* barra = horizontalScrollBar();
    // When everything fits there is nothing to move, and the ignored event goes on to the parent,
    // so a surrounding area can still scroll.
    if (barra->maximum() <= 0) {
        evento->ignore();
        return;
    }
    // Half the angle in pixels: one usual notch of 120 moves 60. A positive delta goes towards the
    // start, and the bar itself holds the value within its range.
    barra->setValue(barra->value() - delta / 2);
    evento->accept();
}

// -- The state icon.

IconeDeEstadoDaMissao::IconeDeEstadoDaMissao(const MissaoLonga& missao, int tamanho, QWidget* pai)
    : QWidget(pai), _estado(missao.estado), _tamanho(tamanho) {
    setFixedSize(tamanho, tamanho);
    setObjectName(u"icone-estado-missao"_s);
    // Goes through definir so that the accessible name is set from the start too.
    definir(missao.estado);
}

// Changes the state in place; colour and icon are looked up at the next paint, but the accessible
// name has to be renewed here.
void IconeDeEstadoDaMissao::definir(EstadoMissaoLonga estado) {
    _estado = estado;
    setAccessibleName(idioma::t(visualDaMissao(estado).rotulo));
    update();
}

// Quarter turns for the active state, taken from the clock: at 7000 ms it is 7 % 4 = 3, so 270
// degrees. Icons painted within the same second share the same angle, as none keeps a counter of
// its own.
int IconeDeEstadoDaMissao::quartos() const {
    if (_estado != EstadoMissaoLonga::ativa) return 0;
    return int((relogio::agoraMs() / 1000) % 4);
}

void IconeDeEstadoDaMissao::paintEvent(QPaintEvent*) {
    const VisualDaMissao v = visualDaMissao(_estado);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin goes to the centre before turning and back afterwards; turned around the top left
    // corner, the icon would leave the widget.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(90.0 * quartos());
    p.translate(-width() / 2.0, -height() / 2.0);
    recursos::iconeDaInterface(v.icone, v.cor).paint(&p, rect());
}

// -- One row.

namespace {

// How much larger the person wants text, held to 1..2.5: rows grow with it.
double escalaDoTexto(const QWidget*) {
    return std::clamp(tema::atual().escalaTexto(), 1.0, 2.5);
}

// A small button that runs one action directly, used at the end of a hovered row.
QToolButton* botaoDeAcao(AcaoDaMissao acao, QWidget* contexto, const MissaoLonga& missao) {
    auto* b = componentes::botaoDeIcone(iconeDaAcao(acao), rotuloDaAcao(acao));
    b->setObjectName(u"linha-acao-"_s + nomeDaAcao(acao));
    b->setFixedSize(26, 26);
    b->setIconSize(QSize(16, 16));
    // The mission is copied into the handler, so the action works on what the row showed. The
    // button is the connection's context and the row is held weakly, so the handler keeps neither
    // alive.
    QObject::connect(b, &QToolButton::clicked, b, [c = QPointer<QWidget>(contexto), missao, acao] {
        assincrono::soltar(agirNaMissao(c, missao, acao), u"[missoes] "_s);
    });
    return b;
}

} // namespace

// A row shows the mission as it was when built and has no way to change it: ListaDeMissoes
// replaces the row when what it would show differs.
LinhaDeMissao::LinhaDeMissao(const MissaoLonga& missao, bool selecionada, bool largo, bool permiteControle,
                             std::function<void()> aoTocar, QWidget* pai)
    : QWidget(pai), _missao(missao), _selecionada(selecionada), _largo(largo),
      _permiteControle(permiteControle), _aoTocar(std::move(aoTocar)) {
    setObjectName(u"missao-"_s + missao.id);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    const tema::Cores& c = tema::atual().cores();
    _linha = new QHBoxLayout(this);
    _linha->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::xs, tema::espaco::xs);
    _linha->setSpacing(tema::espaco::p);
    _linha->addWidget(new IconeDeEstadoDaMissao(missao, 17), 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->setContentsMargins(0, 0, 0, 0);
    QLabel* titulo = componentes::textoSimples(QString(), 13, c.naSuperficie, true);
    titulo->setObjectName(u"titulo"_s);
    titulo->setMinimumWidth(40);
    // The Ignored width keeps a long request from forcing the row wider than the list; the label
    // takes the space the layout gives it.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label starts empty and its full text waits in this property: resizeEvent cuts it to the
    // width, always from the whole text, so a row that grows gets the words back.
    titulo->setProperty("inteiro", tituloDaMissao(missao));
    QLabel* sub = componentes::textoSimples(QString(), 11.5, c.naSuperficieVariante);
    sub->setObjectName(u"subtitulo"_s);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sub->setProperty("inteiro", subtituloDaMissao(missao));
    titulo->setToolTip(componentes::dicaLiteral(tituloDaMissao(missao)));
    textos->addWidget(titulo);
    textos->addWidget(sub);
    _linha->addLayout(textos, 1);
    _montarFim();
    _mais = componentes::botaoDeIcone(u"pontosHorizontais"_s, idioma::t(u"Mais"_s));
    _mais->setObjectName(u"mais"_s);
    _mais->setFixedSize(26, 26);
    connect(_mais, &QToolButton::clicked, this,
            [this] { assincrono::soltar(menuParaTeste(std::nullopt), u"[missoes] "_s); });
    _linha->addWidget(_mais, 0, Qt::AlignVCenter);
    // The same formula as ListaDeMissoes::alturaDaLinha, and both must change together or rows
    // overlap or leave gaps. With text at 1.5, a wide row is 69 pixels and a narrow one 90.
    setFixedHeight(int(std::round((_largo ? 46 : 60) * escalaDoTexto(this))));
}

// Rebuilds the right end of the row: action buttons while the pointer is over a wide row,
// otherwise the cycle with duration and cost. Called by the constructor and again each time the
// pointer enters or leaves a wide row.
void LinhaDeMissao::_montarFim() {
    if (_fim) componentes::tirarDaTela(_fim);
    const tema::Cores& c = tema::atual().cores();
    _fim = new QWidget;
    auto* h = new QHBoxLayout(_fim);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::xxs);
    if (_passando && _largo) {
        _fim->setObjectName(u"acoes-da-linha"_s);
        const QList<AcaoDaMissao> acoes = acoesDaMissao(_missao, _permiteControle);
        // The minimum guards against a list of fewer than two actions.
        for (qsizetype i = 0; i < std::min<qsizetype>(2, acoes.size()); ++i)
            h->addWidget(botaoDeAcao(acoes[i], this, _missao));
    } else {
        _fim->setObjectName(u"resumo-da-linha"_s);
        auto* v = new QVBoxLayout;
        v->setSpacing(0);
        QLabel* ciclo = componentes::textoSimples(
            idioma::t(u"Ciclo {n}"_s).replace(u"{n}"_s, QString::number(_missao.ciclo)), 11.5, c.naSuperficie,
            true);
        ciclo->setObjectName(u"ciclo"_s);
        ciclo->setAlignment(Qt::AlignRight);
        QLabel* meta =
            componentes::textoSimples(duracaoCurtaDaMissao(_missao.duracao()) + u" · "_s +
                                          formatos::formatarDinheiro(double(_missao.custoCentavos)),
                                      11, c.naSuperficieVariante);
        meta->setObjectName(u"meta"_s);
        meta->setAlignment(Qt::AlignRight);
        v->addWidget(ciclo);
        v->addWidget(meta);
        h->addLayout(v);
        const QScreen* tela = screen();
        // Without a screen a width of 1280 is assumed.
        const double larguraDaTela = tela ? tela->availableGeometry().width() : 1280;
        // About a third of the screen, held to 84..180, so the summary leaves room for the title:
        // 360 pixels allow 115, while 1280 would give 409 and is held to 180.
        _fim->setMaximumWidth(int(std::clamp(0.32 * larguraDaTela, 84.0, 180.0)));
    }
    // Place 2 is after the icon (0) and the texts (1). In the constructor that is the end of the
    // row, and the "mais" button is added after it; on later calls the new end goes in before that
    // button.
    _linha->insertWidget(2, _fim, 0, Qt::AlignVCenter);
}

QList<AcaoDaMissao> LinhaDeMissao::acoes() const {
    return acoesDaMissao(_missao, _permiteControle);
}

// A narrow row has no hover buttons, so only its background changes; the flag is set first because
// _montarFim reads it.
void LinhaDeMissao::enterEvent(QEnterEvent* evento) {
    QWidget::enterEvent(evento);
    _passando = true;
    if (_largo) _montarFim();
    update();
}

void LinhaDeMissao::leaveEvent(QEvent* evento) {
    QWidget::leaveEvent(evento);
    _passando = false;
    if (_largo) _montarFim();
    update();
}

void LinhaDeMissao::mousePressEvent(QMouseEvent* evento) {
    QWidget::mousePressEvent(evento);
    // The base class ignores the press, so accepting comes after it: an ignored press would go to
    // the parent, and the release would not come to this row.
    evento->accept();
    if (evento->button() != Qt::LeftButton) return;
    // Held down: the action menu, at the pressed point on a screen wide enough for a pop-up.
    _segurada = false;
    // Copied now, because the event no longer exists when the timer fires.
    const QPoint ponto = evento->globalPosition().toPoint();
    if (!_toqueLongo) {
        _toqueLongo = new QTimer(this);
        _toqueLongo->setSingleShot(true);
    }
    // The timer is reused between presses, so the previous connection is dropped; otherwise one
    // long press would open a menu for every earlier press, each at its old point.
    _toqueLongo->disconnect();
    connect(_toqueLongo, &QTimer::timeout, this, [this, ponto] {
        // Tells the release that follows that the press was already used for the menu, so it does
        // not open the mission as well.
        _segurada = true;
        const QScreen* tela = screen();
        // Below 600 pixels no point is passed, which lets menuParaTeste choose the bottom sheet.
        const bool larga = !tela || tela->availableGeometry().width() >= 600;
        assincrono::soltar(menuParaTeste(larga ? std::optional<QPoint>(ponto) : std::nullopt),
                           u"[missoes] "_s);
    });
    _toqueLongo->start(kToqueLongoMs);
}

void LinhaDeMissao::mouseReleaseEvent(QMouseEvent* evento) {
    // A release before the time is up cancels the long press.
    if (_toqueLongo) _toqueLongo->stop();
    // Read and cleared in one step, so the next tap starts afresh.
    if (std::exchange(_segurada, false)) {
        evento->accept();
        return;
    }
    // Dragging out of the row before letting go gives up the tap.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) {
        // The tap redraws the central, which may remove this very row, so it runs in the next
        // turn, when this handler is over. The callback is copied, and the call is dropped if the
        // row is destroyed first.
        if (_aoTocar) QTimer::singleShot(0, this, [f = _aoTocar] { f(); });
        evento->accept();
        return;
    }
    QWidget::mouseReleaseEvent(evento);
}

void LinhaDeMissao::contextMenuEvent(QContextMenuEvent* evento) {
    // A right click gives a position, so it opens the pop-up even on a narrow screen.
    assincrono::soltar(menuParaTeste(evento->globalPos()), u"[missoes] "_s);
    evento->accept();
}

void LinhaDeMissao::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // The labels are cut to the width they got once laid out (outside text: never markup).
    QTimer::singleShot(0, this, [this] {
        // Only labels with the full text stored in "inteiro" are cut; those of the cycle and the
        // cost have none and are left as they are.
        for (QLabel* l : findChildren<QLabel*>()) {
            const QVariant inteiro = l->property("inteiro");
            if (!inteiro.isValid()) continue;
            const QString cortado =
                l->fontMetrics().elidedText(inteiro.toString(), Qt::ElideRight, l->width());
            // Setting a text asks for a new layout, so an unchanged one is not set again.
            if (l->text() != cortado) l->setText(cortado);
        }
    });
}

void LinhaDeMissao::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const tema::Cores& c = tema::atual().cores();
    // The selection wins over the hover: a selected row looks the same with the pointer on it.
    if (_selecionada)
        p.fillRect(rect(), componentes::comAlfa(c.containerPrimario, 0.38));
    else if (_passando)
        p.fillRect(rect(), c.hover);
}

// The path from every way of opening the menu (button, long press, right click) to the action. The
// choice comes from the escolherNoMenu hook when set, from the sheet on a narrow screen without a
// position, or else from a pop-up menu. Dismissing it without a choice does nothing.
QCoro::Task<> LinhaDeMissao::menuParaTeste(std::optional<QPoint> posicao) {
    // The menu and the sheet run their own event loop, during which the list may remove this row;
    // the weak pointer shows that afterwards.
    QPointer<LinhaDeMissao> eu = this;
    const QList<AcaoDaMissao> entradas = acoes();
    std::optional<AcaoDaMissao> escolhida;
    const QScreen* tela = screen();
    const int larguraDaTela =
        larguraDaTelaParaTeste ? larguraDaTelaParaTeste() : (tela ? tela->availableGeometry().width() : 1280);
    if (escolherNoMenu) {
        escolhida = escolherNoMenu(entradas);
    } else if (larguraDaTela < 600 && !posicao) {
        // Needs both conditions: on a screen of 500 pixels the "mais" button passes no position
        // and gets the sheet, while a right click passes one and gets the pop-up.
        escolhida = _folha(entradas);
    } else {
        QMenu menu(this);
        menu.setStyleSheet(tema::atual().estiloDeMenu());
        const tema::Cores& c = tema::atual().cores();
        for (AcaoDaMissao a : entradas) {
            QAction* acao =
                menu.addAction(recursos::iconeDaInterface(iconeDaAcao(a), c.naSuperficie), rotuloDaAcao(a));
            // The action travels as an int in the entry's data and is cast back after exec.
            acao->setData(int(a));
            acao->setObjectName(u"menu-"_s + nomeDaAcao(a));
        }
        // Opened from the "mais" button, there is no point given, so the menu starts at that
        // button's corner.
        const QPoint onde = posicao ? *posicao : _mais->mapToGlobal(QPoint(0, 0));
        // exec returns null when the menu is closed without a choice, and escolhida then stays
        // empty.
        if (QAction* a = menu.exec(onde)) escolhida = AcaoDaMissao(a->data().toInt());
    }
    // Has to come before _missao is read, as the row may be gone by now.
    if (!eu || !escolhida) co_return;
    auto agir = agirNaMissao(QPointer<QWidget>(this), _missao, *escolhida);
    co_await std::move(agir);
}

// Blocks until the sheet closes and returns the action, or nothing when it was dismissed.
std::optional<AcaoDaMissao> LinhaDeMissao::_folha(const QList<AcaoDaMissao>& entradas) {
    // A small screen: a sheet from the bottom of the window, with the mission's title and one
    // entry per action; choosing one closes it.
    const tema::Cores& c = tema::atual().cores();
    QWidget* janela = window();
    QDialog folha(janela, Qt::Dialog | Qt::FramelessWindowHint);
    folha.setObjectName(u"folha-de-acoes"_s);
    folha.setAttribute(Qt::WA_StyledBackground);
    folha.setStyleSheet(u"QDialog#folha-de-acoes { background: %1; border-top-left-radius: 16px; "
                        "border-top-right-radius: 16px; }"_s.arg(tema::css(c.dialogo)));
    auto* v = new QVBoxLayout(&folha);
    v->setContentsMargins(tema::espaco::g, tema::espaco::p, tema::espaco::g, tema::espaco::g);
    v->setSpacing(tema::espaco::xs);
    auto* alca = new QFrame;
    alca->setFixedSize(36, 4);
    alca->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(tema::css(c.contornoVariante)));
    v->addWidget(alca, 0, Qt::AlignHCenter);
    QLabel* titulo = componentes::textoSimples(tituloDaMissao(_missao), 15, c.naSuperficie, true);
    titulo->setObjectName(u"titulo"_s);
    titulo->setWordWrap(true);
    // Room for two lines of the title and a small margin, so a long request does not push the
    // actions off the sheet.
    titulo->setMaximumHeight(titulo->fontMetrics().lineSpacing() * 2 + 4);
    v->addWidget(titulo);
    std::optional<AcaoDaMissao> escolhida;
    for (AcaoDaMissao a : entradas) {
        auto* b = new QToolButton;
        b->setObjectName(u"folha-"_s + nomeDaAcao(a));
        b->setText(rotuloDaAcao(a));
        b->setIcon(recursos::iconeDaInterface(iconeDaAcao(a), c.naSuperficie));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(44);
        // Capturing the local variables by reference holds because exec below does not return
        // until the sheet is closed.
        connect(b, &QToolButton::clicked, &folha, [&folha, &escolhida, a] {
            escolhida = a;
            folha.accept();
        });
        v->addWidget(b);
    }
    if (janela) {
        // As wide as the window and as tall as its contents, against the bottom edge: in a window
        // 700 high, a sheet of 300 starts at 400.
        const QSize tamanho(janela->width(), folha.sizeHint().height());
        folha.resize(tamanho);
        folha.move(janela->mapToGlobal(QPoint(0, janela->height() - tamanho.height())));
    }
    folha.exec();
    return escolhida;
}

// -- The list, built in view.

namespace {
// What a row shows: a row whose texts, state and selection are the same is kept.
QString assinaturaDaLinha(const MissaoLonga& m, bool selecionada, bool largo, bool permiteControle) {
    // The duration goes in as it reads, not in milliseconds: 65 200 and 65 900 both give "1min
    // 05s" and keep the row. The language code is there because a row translates its texts only
    // when built.
    return QStringList{m.id,
                       tituloDaMissao(m),
                       subtituloDaMissao(m),
                       QString::number(int(m.estado)),
                       QString::number(m.ciclo),
                       duracaoCurtaDaMissao(m.duracao()),
                       QString::number(m.custoCentavos),
                       selecionada ? u"s"_s : u""_s,
                       largo ? u"l"_s : u""_s,
                       permiteControle ? u"c"_s : u""_s,
                       Idioma::codigo()}
        .join(QChar(u'|'));
}
} // namespace

// A list that makes widgets only for the missions in view, so hundreds of them cost no more than a
// screenful. The rows are children of the viewport, placed by hand in _posicionar.
ListaDeMissoes::ListaDeMissoes(QWidget* pai) : QAbstractScrollArea(pai) {
    setObjectName(u"lista-missoes"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

// Every row has this height, which is what lets _posicionar find the visible ones by division
// alone.
int ListaDeMissoes::alturaDaLinha() const {
    return int(std::round((_largo ? 46 : 60) * escalaDoTexto(this)));
}

// Takes a full new state and compares the rows with it. A row that is kept also keeps the callback
// it was built with, so each aoTocar passed here should behave like the one before.
void ListaDeMissoes::definir(QList<MissaoLonga> missoes, std::optional<QString> selecionada, bool largo,
                             bool permiteControle, std::function<void(const QString&)> aoTocar) {
    _missoes = std::move(missoes);
    _selecionada = std::move(selecionada);
    _largo = largo;
    _permiteControle = permiteControle;
    _aoTocar = std::move(aoTocar);
    _posicionar(true);
}

void ListaDeMissoes::resizeEvent(QResizeEvent* evento) {
    QAbstractScrollArea::resizeEvent(evento);
    _posicionar(false);
}

void ListaDeMissoes::scrollContentsBy(int, int) {
    // The rows get their place from the scroll value, so they are placed again rather than
    // shifted.
    _posicionar(false);
}

// Places the rows in view, reusing those that exist, making the ones that lack and removing the
// ones that left. Only definir passes true, which also replaces rows whose contents changed;
// scrolling and resizing just move them. Rows are kept by mission id, so the ids must be unique.
void ListaDeMissoes::_posicionar(bool refazer) {
    const int altura = alturaDaLinha();
    const int total = int(_missoes.size()) * altura;
    // With 100 rows of 46 and a viewport of 500, the range ends at 4100. A shorter range can pull
    // the value back and enter this method again through scrollContentsBy, so it is set before the
    // value is read and before the rows are taken out below.
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(altura / 2);
    const int topo = verticalScrollBar()->value();
    // Scrolled to 100 with rows of 46 and a viewport of 500, the first is 100 / 46 = 2 and the
    // last 600 / 46 = 13, both partly visible. An empty list gives -1 as the last, and the loop
    // does not run.
    const int primeira = altura > 0 ? topo / altura : 0;
    const int ultima =
        altura > 0 ? std::min<int>(int(_missoes.size()) - 1, (topo + viewport()->height()) / altura) : -1;
    // All rows move to antigas, and each one still in view is taken back out; what remains there
    // at the end has left the view.
    QHash<QString, LinhaDeMissao*> antigas = std::exchange(_linhas, {});
    for (int i = primeira; i <= ultima; ++i) {
        const MissaoLonga& m = _missoes[i];
        LinhaDeMissao* l = antigas.take(m.id);
        // A row in view stays while what it shows is the same (a hovered row keeps its buttons).
        const QString assinatura =
            assinaturaDaLinha(m, _largo && _selecionada == m.id, _largo, _permiteControle);
        // A row under the pointer keeps its old contents for now; a later definir replaces it once
        // the pointer has moved away.
        if (l && refazer && !l->passando() && l->property("assinatura").toString() != assinatura) {
            componentes::tirarDaTela(l);
            l = nullptr;
        }
        if (!l && _feitasNestaVolta >= kLinhasPorPasso) {
            // The rest of the view in the next turn.
            _faltouNestaVolta = true;
            // Goes on instead of ending the loop: rows further down that already exist still have
            // to be placed, or they would be removed as leftovers.
            continue;
        }
        if (!l) {
            // Counted per turn of the loop, not per call: showing the list lays it out and
            // resizes it in the same turn, and each of those places rows.
            if (_feitasNestaVolta++ == 0 && !_passoAgendado) {
                _passoAgendado = true;
                // The first row made in a turn books one timer, which clears the count and goes on
                // if any row was left out. With a limit of 4 and 10 rows to make, they appear as
                // 4, 4 and 2 over three turns.
                QTimer::singleShot(0, this, [this] {
                    _passoAgendado = false;
                    _feitasNestaVolta = 0;
                    // False, because the rows already made are current and only the missing ones
                    // are wanted.
                    if (std::exchange(_faltouNestaVolta, false)) _posicionar(false);
                });
            }
            l = new LinhaDeMissao(
                m, _largo && _selecionada == m.id, _largo, _permiteControle,
                [f = _aoTocar, id = m.id] {
                    if (f) f(id);
                },
                viewport());
            l->setProperty("assinatura", assinatura);
            // A child added to a parent already on screen stays hidden until shown.
            l->show();
        }
        // Position in the whole list less the scroll value: row 2 of height 46, scrolled to 100,
        // starts at -8, cut by the top edge.
        l->setGeometry(0, i * altura - topo, viewport()->width(), altura);
        _linhas.insert(m.id, l);
    }
    for (LinhaDeMissao* l : std::as_const(antigas))
        componentes::tirarDaTela(l);
}

// -- The central.

CentralDeMissoes::CentralDeMissoes(QList<MissaoLonga> missoes, bool permiteControle,
                                   RecursosDaMissao recursosDaMissao, std::function<void()> aoConfigurar,
                                   QWidget* pai)
    : QWidget(pai), _missoes(std::move(missoes)), _permiteControle(permiteControle),
      _recursosDaMissao(std::move(recursosDaMissao)), _aoConfigurar(std::move(aoConfigurar)) {
    setObjectName(u"central-de-missoes"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* topo = new QWidget;
    auto* tv = new QVBoxLayout(topo);
    tv->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::p);
    tv->setSpacing(tema::espaco::p);
    auto* faixa = new QWidget;
    auto* fh = new QHBoxLayout(faixa);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->setSpacing(tema::espaco::xs);
    for (FiltroDeMissoes f : kFiltros) {
        auto* b = new QToolButton;
        b->setObjectName(u"filtro-missoes-"_s + nomeDoFiltro(f));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            u"QToolButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %2; }"
            "QToolButton:checked { background: %3; border-color: %3; color: %4; }"_s.arg(
                tema::css(c.contornoVariante), tema::css(c.naSuperficie), tema::css(c.containerSecundario),
                tema::css(c.naContainerSecundario)));
        // The chips get their texts and counts in _redesenhar, not here.
        connect(b, &QToolButton::clicked, this, [this, f] { escolherFiltro(f); });
        fh->addWidget(b);
        _chips.insert(f, b);
    }
    fh->addStretch(1);
    tv->addWidget(new FaixaRolavelDasTarefasLongas(faixa));
    _campo = new QLineEdit;
    _campo->setObjectName(u"buscar-missoes"_s);
    _campo->setPlaceholderText(idioma::t(u"Buscar objetivo, modelo ou executor"_s));
    _campo->addAction(recursos::iconeDaInterface(u"buscar"_s, c.naSuperficieVariante),
                      QLineEdit::LeadingPosition);
    _campo->setClearButtonEnabled(true);
    // textEdited follows the person's typing but not a clear() from code, so limparFiltros has to
    // empty _busca itself.
    connect(_campo, &QLineEdit::textEdited, this, [this](const QString& texto) {
        _busca = texto;
        _redesenhar();
    });
    tv->addWidget(_campo);
    auto* linhaDaContagem = new QHBoxLayout;
    _contagem = componentes::textoSimples(QString(), 12, c.naSuperficieVariante);
    _contagem->setObjectName(u"contagem-missoes"_s);
    linhaDaContagem->addWidget(_contagem, 1);
    _limpar = new QToolButton;
    _limpar->setObjectName(u"limpar-filtros"_s);
    _limpar->setText(idioma::t(u"Limpar filtros"_s));
    _limpar->setAutoRaise(true);
    _limpar->setCursor(Qt::PointingHandCursor);
    _limpar->setStyleSheet(u"QToolButton { color: %1; }"_s.arg(tema::css(c.primaria)));
    connect(_limpar, &QToolButton::clicked, this, &CentralDeMissoes::limparFiltros);
    linhaDaContagem->addWidget(_limpar);
    tv->addLayout(linhaDaContagem);
    v->addWidget(topo);
    v->addWidget(componentes::divisor());
    _conteudo = new QVBoxLayout;
    _conteudo->setContentsMargins(0, 0, 0, 0);
    v->addLayout(_conteudo, 1);
    // The central is normally not visible yet, so this only marks a redraw as due and showEvent
    // builds the contents.
    _redesenhar();
}

// New data only: the filter, the search, the remembered mission and an open detail stay as the
// person left them.
void CentralDeMissoes::definir(QList<MissaoLonga> missoes, bool permiteControle,
                               RecursosDaMissao recursosDaMissao, std::function<void()> aoConfigurar) {
    _missoes = std::move(missoes);
    _permiteControle = permiteControle;
    _recursosDaMissao = std::move(recursosDaMissao);
    _aoConfigurar = std::move(aoConfigurar);
    _redesenhar();
}

// Null while no detail is on screen, which includes the short time between the list appearing and
// the first detail being made.
DetalheDaMissao* CentralDeMissoes::detalhe() const {
    return _detalhe.data();
}

// Measured on this widget and not on the window, so the form follows the space it really has.
bool CentralDeMissoes::largo() const {
    return width() >= 900;
}

bool CentralDeMissoes::_filtrado() const {
    return !_busca.isEmpty() || _filtro != FiltroDeMissoes::todas;
}

// Filters afresh on each call; _redesenhar, which has the filtered list at hand, uses
// _selecionadaEntre directly.
std::optional<MissaoLonga> CentralDeMissoes::selecionada() const {
    return _selecionadaEntre(filtrarMissoes(_missoes, _busca, _filtro));
}

// The remembered mission if it is still listed, else the first. The memory is not cleared when a
// search hides it: with "b" remembered and only "a" and "c" listed the choice is "a", and it is
// "b" again once the search lets it back.
std::optional<MissaoLonga> CentralDeMissoes::_selecionadaEntre(const QList<MissaoLonga>& mantidas) const {
    if (mantidas.isEmpty()) return std::nullopt;
    if (_lembrada)
        for (const MissaoLonga& m : mantidas)
            if (m.id == *_lembrada) return m;
    return mantidas.first();
}

// Another filter starts from its own first mission and from the list, so the remembered choice is
// dropped. Clearing the filters does not do this.
void CentralDeMissoes::escolherFiltro(FiltroDeMissoes filtro) {
    _filtro = filtro;
    _lembrada.reset();
    _detalheAberto = false;
    _redesenhar();
}

void CentralDeMissoes::limparFiltros() {
    _busca.clear();
    _campo->clear();
    _filtro = FiltroDeMissoes::todas;
    _redesenhar();
}

void CentralDeMissoes::tocar(const QString& missaoId) {
    _lembrada = missaoId;
    // In the wide form the detail is shown anyway, but the flag is kept: if the central then
    // becomes narrow, it shows the mission that was touched instead of the list.
    _detalheAberto = true;
    _redesenhar();
}

void CentralDeMissoes::voltarALista() {
    // The mission stays remembered, so widening the central afterwards shows it beside the list.
    _detalheAberto = false;
    _redesenhar();
}

void CentralDeMissoes::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Any number of changes made while hidden end in this one redraw.
    if (std::exchange(_pendente, false)) _redesenhar();
}

void CentralDeMissoes::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (!isVisible()) return;
    // Only crossing the limit of 900 changes the form and needs a redraw; within the wide form,
    // adjusting the list's width is enough.
    if (_largoDesenhado != largo())
        _redesenhar();
    else if (_lista && largo())
        _lista->setFixedWidth(int(std::clamp(0.43 * width(), 340.0, 480.0)));
}

// The page shown when no mission is left, with one title for a search or filter without results
// and another for no mission at all.
QWidget* CentralDeMissoes::_vazio() {
    const tema::Cores& c = tema::atual().cores();
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"missoes-vazio"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* fundo = new QWidget;
    auto* fv = new QVBoxLayout(fundo);
    fv->setContentsMargins(tema::espaco::g, tema::espaco::gg, tema::espaco::g, tema::espaco::gg);
    auto* coluna = new QWidget;
    coluna->setMaximumWidth(400);
    auto* v = new QVBoxLayout(coluna);
    v->setSpacing(tema::espaco::p);
    auto* icone = componentes::iconeFixo(u"rota"_s, c.primaria, 28);
    auto* caixaDoIcone = new QFrame;
    caixaDoIcone->setFixedSize(52, 52);
    caixaDoIcone->setStyleSheet(u"QFrame { background: %1; border-radius: 14px; }"_s.arg(
        tema::css(componentes::comAlfa(c.primaria, 0.12))));
    auto* ci = new QVBoxLayout(caixaDoIcone);
    ci->setContentsMargins(12, 12, 12, 12);
    ci->addWidget(icone);
    v->addWidget(caixaDoIcone, 0, Qt::AlignHCenter);
    QLabel* titulo = componentes::textoSimples(
        _filtrado() ? idioma::t(u"Nenhuma missão corresponde aos filtros."_s)
                    : idioma::t(u"Nenhuma missão longa registrada neste aparelho."_s),
        15, c.naSuperficie, true);
    titulo->setObjectName(u"vazio-titulo"_s);
    titulo->setAlignment(Qt::AlignHCenter);
    titulo->setWordWrap(true);
    v->addWidget(titulo);
    QLabel* dica = componentes::textoSimples(
        idioma::t(u"Peça uma tarefa grande no modo Código: ela aparece aqui com ciclos, checkpoints, custo e "
                  u"recursos."_s),
        12.5, c.naSuperficieVariante);
    dica->setAlignment(Qt::AlignHCenter);
    dica->setWordWrap(true);
    v->addWidget(dica);
    // Limits have nothing to do with a filter that found nothing, so the button comes only with
    // the unfiltered text and when there is something to call.
    if (!_filtrado() && _aoConfigurar) {
        QPushButton* b = componentes::botao(idioma::t(u"Configurar limites"_s));
        b->setObjectName(u"configurar-tarefas-longas"_s);
        b->setIcon(recursos::iconeDaInterface(u"ajustes"_s, c.primaria));
        connect(b, &QPushButton::clicked, this, [f = _aoConfigurar] { f(); });
        v->addWidget(b, 0, Qt::AlignHCenter);
    }
    fv->addWidget(coluna, 0, Qt::AlignHCenter);
    fv->addStretch(1);
    rolagem->setWidget(fundo);
    return rolagem;
}

// Brings the whole central in line with its state, so the methods that change that state just set
// their fields and call it. Counts come first, then the frame for the current form, then the list
// and the detail inside it.
void CentralDeMissoes::_redesenhar() {
    if (!isVisible()) {
        _pendente = true;
        return;
    }
    for (FiltroDeMissoes f : kFiltros) {
        // Counted over every mission, without the search, so the numbers do not move while the
        // person types.
        qsizetype n = 0;
        for (const MissaoLonga& m : std::as_const(_missoes))
            if (missaoNoFiltro(m, f)) ++n;
        QToolButton* b = _chips.value(f);
        b->setText(idioma::t(rotuloDoFiltro(f)) + u" · "_s + QString::number(n));
        // A click toggles a checkable button by itself; setting all of them here leaves exactly
        // one checked, also when the current filter is clicked again.
        b->setChecked(f == _filtro);
    }
    qsizetype emExecucao = 0;
    for (const MissaoLonga& m : std::as_const(_missoes))
        if (m.emAndamento()) ++emExecucao;
    _contagem->setText(idioma::t(u"{n} missões · {m} em execução"_s)
                           .replace(u"{n}"_s, QString::number(_missoes.size()))
                           .replace(u"{m}"_s, QString::number(emExecucao)));
    _limpar->setVisible(_filtrado());

    const QList<MissaoLonga> mantidas = filtrarMissoes(_missoes, _busca, _filtro);
    const std::optional<MissaoLonga> escolhida = _selecionadaEntre(mantidas);
    const bool amplo = largo();
    // Kept for resizeEvent, which compares it with the new width.
    _largoDesenhado = amplo;
    // The frame of the content changes only with its form; within one form the list and the
    // detail are updated in place.
    const QString forma =
        mantidas.isEmpty() ? u"vazio|"_s + (_filtrado() ? u"f"_s : u"n"_s) + (_aoConfigurar ? u"c"_s : u""_s)
        : amplo            ? u"largo"_s
        : (_detalheAberto && escolhida) ? u"detalhe"_s
                                        : u"lista"_s;
    // The empty page's form also records whether a filter is on and whether a callback exists, as
    // both change what _vazio builds.
    if (forma != _assinaturaDoCorpo || !_corpo) {
        if (_corpo) componentes::tirarDaTela(_corpo);
        // Both belonged to the frame just removed; left set, the code below would update them
        // instead of making new ones.
        _lista = nullptr;
        _detalhe = nullptr;
        _assinaturaDoCorpo = forma;
        if (mantidas.isEmpty()) {
            _corpo = _vazio();
        } else {
            _corpo = new QWidget;
            if (forma == u"largo"_s) {
                auto* h = new QHBoxLayout(_corpo);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(0);
                _lista = new ListaDeMissoes;
                // 43% of the width held to 340..480: a central of 900 gives the list 387, and one
                // of 1200 would give 516 and is held to 480.
                _lista->setFixedWidth(int(std::clamp(0.43 * width(), 340.0, 480.0)));
                h->addWidget(_lista);
                auto* vertical = new QFrame;
                vertical->setFixedWidth(1);
                vertical->setStyleSheet(u"background: %1;"_s.arg(tema::css(tema::atual().cores().divisor)));
                h->addWidget(vertical);
            } else if (forma == u"detalhe"_s) {
                auto* v = new QVBoxLayout(_corpo);
                v->setContentsMargins(0, 0, 0, 0);
                auto* voltar = new QToolButton;
                voltar->setObjectName(u"voltar-missoes"_s);
                voltar->setText(idioma::t(u"Voltar à lista"_s));
                voltar->setIcon(recursos::iconeDaInterface(u"voltar"_s, tema::atual().cores().primaria));
                voltar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                voltar->setAutoRaise(true);
                connect(voltar, &QToolButton::clicked, this, &CentralDeMissoes::voltarALista);
                v->addWidget(voltar, 0, Qt::AlignLeft);
            } else {
                auto* v = new QVBoxLayout(_corpo);
                v->setContentsMargins(0, 0, 0, 0);
                _lista = new ListaDeMissoes;
                v->addWidget(_lista);
            }
        }
        _conteudo->addWidget(_corpo, 1);
    }
    // There is no list in the empty page nor in the narrow detail.
    if (_lista) {
        if (amplo) _lista->setFixedWidth(int(std::clamp(0.43 * width(), 340.0, 480.0)));
        // The rows hold this callback, so it refers to the central weakly.
        _lista->definir(mantidas, escolhida ? std::optional<QString>(escolhida->id) : std::nullopt, amplo,
                        _permiteControle, [eu = QPointer<CentralDeMissoes>(this)](const QString& id) {
                            if (eu) eu->tocar(id);
                        });
    }
    const bool comDetalhe = escolhida && (forma == u"largo"_s || forma == u"detalhe"_s);
    if (!comDetalhe) return;
    // The same mission is updated in place, so new data does not throw the person out of what they
    // were reading.
    if (_detalhe && _detalhe->missao().id == escolhida->id) {
        _detalhe->definir(*escolhida, _permiteControle);
        return;
    }
    // Another mission: a fresh detail, back at the overview.
    if (!_detalhe && !_detalheNestaVez) {
        // Two turns on: the turn that lays out and paints the list comes between.
        if (!std::exchange(_detalheAgendado, true))
            QTimer::singleShot(0, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    _detalheAgendado = false;
                    // Raised only around this call, so that it passes the test above and makes the
                    // detail now. If the central was hidden meanwhile, the redraw is only marked
                    // as due and showing it schedules the detail again.
                    _detalheNestaVez = true;
                    _redesenhar();
                    _detalheNestaVez = false;
                });
            });
        // Only the first detail in a frame waits; with one already there, touching another mission
        // swaps it at once.
        return;
    }
    if (_detalhe) componentes::tirarDaTela(_detalhe);
    _detalhe = new DetalheDaMissao(*escolhida, _permiteControle, _recursosDaMissao);
    _detalhe->setObjectName(u"detalhe-"_s + escolhida->id);
    // Both forms with a detail use a horizontal or vertical box, so the cast holds. The detail
    // goes in last and takes all the space left over by the list or the back button.
    static_cast<QBoxLayout*>(_corpo->layout())->addWidget(_detalhe, 1);
}
