/*
 * Draws two team tabs, the audit log and the month's usage, out of the JSON answers that their
 * common base class fetches. Each constructor draws once and then starts the load; the base hands
 * the answer to _receber, which just stores it, and then rebuilds the tab, which leads to
 * _desenhar. The log's filter and the usage tab's measure are plain state read during that
 * drawing, so changing one rebuilds the widgets from the stored answer without a new request. The
 * small painted widgets keep their values and work out their geometry from their current size.
 */
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/gestao_equipe.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"
#include "ui/equipe/abas_da_equipe.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using gestao_equipe::inteiroDe;
using gestao_equipe::textoDe;

namespace {

// Looked up at each call and not kept, so the widgets that paint themselves use the current theme
// on their next paint.
const tema::Cores& cores() {
    return tema::atual().cores();
}

QString escapar(const QString& t) {
    return t.toHtmlEscaped();
}

// A segmented choice or chip row: checkable flat buttons, one checked.
QPushButton* pilula(const QString& texto, const QString& icone, bool marcada, const QString& nome) {
    auto* b = new QPushButton(componentes::textoDeBotao(texto));
    b->setObjectName(nome);
    b->setCheckable(true);
    b->setChecked(marcada);
    b->setCursor(Qt::PointingHandCursor);
    if (!icone.isEmpty())
        b->setIcon(
            recursos::iconeDaInterface(icone, marcada ? cores().primaria : cores().naSuperficieVariante));
    // The colours are fixed here from `marcada` and there is no :checked rule, so a later
    // setChecked alone does not change the look. The tabs get the right look by building new
    // buttons on each redraw.
    b->setStyleSheet(
        u"QPushButton { border: 1px solid %1; border-radius: 8px; padding: 5px 12px; background: %2; "
        "color: %3; font-weight: %4; }"_s.arg(
            marcada ? cores().primaria.name() : cores().contornoVariante.name(),
            marcada ? componentes::comAlfa(cores().primaria, 0.12).name(QColor::HexArgb) : u"transparent"_s,
            marcada ? cores().primaria.name() : cores().naSuperficie.name(), marcada ? u"600"_s : u"500"_s));
    return b;
}

// The round badge of an audit entry and the day's line under it.
class Distintivo : public QWidget {
public:
    // The width is the badge's diameter. The height is only a minimum, because the row stretches
    // this widget to the height of its texts and the line needs that extra room.
    Distintivo(const QString& icone, QColor cor, bool linha) : _icone(icone), _cor(cor), _linha(linha) {
        setFixedWidth(32);
        setMinimumHeight(32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from the badge's lower edge to the widget's bottom; the rows have no spacing
        // between them, so it reaches the next badge. A row 60 high gets a line of 28, and at the
        // minimum height of 32 its length is zero.
        if (_linha) {
            p.setPen(QPen(cores().contornoVariante, 1.5));
            p.drawLine(QPointF(16, 32), QPointF(16, height()));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(componentes::comAlfa(_cor, 0.14));
        p.drawEllipse(QRectF(0, 0, 32, 32));
        // An offset of 7 centres the 18-pixel icon in the 32-pixel circle: 7 + 18 + 7.
        p.drawPixmap(QPoint(7, 7), recursos::iconeDaInterface(_icone, _cor).pixmap(18, 18));
    }

private:
    QString _icone;
    QColor _cor;
    bool _linha;
};

} // namespace

// ---- Audit log

AbaRegistroDaEquipe::AbaRegistroDaEquipe(ResumoEquipe equipe, QWidget* pai)
    : AbaCarregadaDaEquipe(u"registro-"_s, u"/registro"_s, std::move(equipe), pai) {
    // Drawn here and not by the base constructor, where virtual calls do not yet reach this
    // class's _desenhar. Drawing before the load starts puts something on screen while the request
    // runs.
    _redesenhar();
    assincrono::soltar(_carregar(), u"[equipe] registro: "_s);
}

// Replaces the whole list with the new answer; nothing is merged with older entries. The base
// redraws right after this, so no redraw is needed here.
void AbaRegistroDaEquipe::_receber(const Json& r) {
    _itens = gestao_equipe::objetosDe(r, "data");
}

// Choosing the current filter again returns early and keeps the widgets as they are. `filtro` must
// be one of the keys in _desenhar, or no chip would be checked.
void AbaRegistroDaEquipe::definirFiltro(const QString& filtro) {
    if (filtro == _filtro) return;
    _filtro = filtro;
    _redesenhar();
}

QList<Json> AbaRegistroDaEquipe::mostradas() const {
    QList<Json> r;
    if (!_itens) return r;
    for (const Json& e : *_itens)
        if (_filtro == u"todos" || gestao_equipe::grupoDaAcao(textoDe(e, "acao")) == _filtro) r << e;
    return r;
}

void AbaRegistroDaEquipe::_desenhar(QVBoxLayout* coluna) {
    auto* chips = new QWidget;
    chips->setObjectName(u"registro-filtros"_s);
    auto* h = new QHBoxLayout(chips);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::p);
    // `chave` is compared with what grupoDaAcao returns and also ends the chip's object name, so
    // it stays untranslated; only `rotulo` goes through the translation.
    const struct {
        const char16_t* chave;
        const char16_t* rotulo;
        const char16_t* icone;
    } filtros[] = {{u"todos", u"Tudo", u"lista"},
                   {u"pessoas", u"Pessoas", u"pessoas"},
                   {u"conversas", u"Conversas", u"conversa"},
                   {u"ajustes", u"Ajustes", u"ajustes"},
                   {u"moderacao", u"Moderação", u"relatar"}};
    QPointer<AbaRegistroDaEquipe> eu(this);
    for (const auto& f : filtros) {
        const QString chave = QString::fromUtf16(f.chave);
        QPushButton* b = pilula(idioma::t(QString::fromUtf16(f.rotulo)), QString::fromUtf16(f.icone),
                                chave == _filtro, u"registro-filtro-"_s + chave);
        // A checkable button toggles on click, so clicking the chosen chip would uncheck it, and
        // definirFiltro would not rebuild the row to restore it. Hence the setChecked first. It
        // also has to come first because definirFiltro takes the old content, this button
        // included, off the screen.
        connect(b, &QPushButton::clicked, this, [eu, chave, b] {
            b->setChecked(true);
            if (eu) eu->definirFiltro(chave);
        });
        h->addWidget(b);
    }
    h->addStretch();
    // The chips sit in their own scroll area so that a narrow tab can scroll them sideways and is
    // not forced to the width of the whole row.
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setWidget(chips);
    // Measured after all the chips are in the layout; earlier the size hint would be too small.
    // The fixed height keeps the scroll area from claiming vertical space that belongs to the
    // entries.
    rolagem->setFixedHeight(chips->sizeHint().height() + 8);
    coluna->addWidget(rolagem);

    // The chips are already in the column at this point, so a filter without matches still leaves
    // a way to choose another one. The same message serves an empty log and an empty filter.
    const QList<Json> lista = mostradas();
    if (lista.isEmpty()) {
        QLabel* vazio = componentes::rotulo(idioma::t(u"Nada registrado aqui ainda."_s), "secundario");
        vazio->setObjectName(u"registro-vazio"_s);
        vazio->setAlignment(Qt::AlignCenter);
        coluna->addSpacing(tema::espaco::gg);
        coluna->addWidget(vazio);
        return;
    }
    // The day labels are worked out for the whole list first, because each row is compared with
    // both the one before and the one after it.
    QStringList dias;
    for (const Json& e : lista)
        dias << gestao_equipe::diaDoRegistro(inteiroDe(e, "quando"));
    auto* bloco = new QVBoxLayout;
    bloco->setSpacing(0);
    for (qsizetype i = 0; i < lista.size(); ++i) {
        const Json& e = lista[i];
        // A heading is put wherever the label differs from the previous row's. Days A, A, B give
        // headings at rows 0 and 2, while ultimaDoDia is false, true, true. Only neighbours are
        // compared, so the grouping relies on entries of one day being next to each other.
        if (i == 0 || dias[i] != dias[i - 1]) {
            QLabel* dia = componentes::textoSimples(dias[i], 12.5, cores().naSuperficieVariante, true);
            dia->setObjectName(u"registro-dia"_s);
            dia->setContentsMargins(0, i == 0 ? 0 : tema::espaco::m, 0, tema::espaco::p);
            bloco->addWidget(dia);
        }
        // The size test comes first so that dias[i + 1] is not read past the end on the last row.
        const bool ultimaDoDia = i + 1 == lista.size() || dias[i + 1] != dias[i];
        const QString acao = textoDe(e, "acao");
        const gestao_equipe::IconeDaAcao icone = gestao_equipe::iconeDaAcao(acao);
        auto* linha = new QWidget;
        linha->setObjectName(u"registro-item"_s);
        linha->setProperty("ultimaDoDia", ultimaDoDia);
        auto* lh = new QHBoxLayout(linha);
        lh->setContentsMargins(0, 0, 0, 0);
        lh->setSpacing(tema::espaco::m);
        lh->addWidget(new Distintivo(icone.icone, QColor::fromRgba(icone.cor), !ultimaDoDia));
        auto* textos = new QVBoxLayout;
        textos->setContentsMargins(0, 4, 0, ultimaDoDia ? 4 : tema::espaco::m);
        textos->setSpacing(2);
        // Every piece from the server is escaped: only the program's own markup is rich.
        QString html = u"<b>"_s + escapar(textoDe(e, "ator")) + u"</b> "_s +
                       escapar(gestao_equipe::rotuloDaAcaoDaEquipe(acao));
        const QString alvo = textoDe(e, "alvo");
        if (!alvo.isEmpty()) html += u" <span style=\"font-weight:600\">"_s + escapar(alvo) + u"</span>"_s;
        // The detail is worded according to the action, and an empty result leaves the span out
        // altogether.
        const QString detalhe = gestao_equipe::detalheDoRegistro(acao, textoDe(e, "detalhe"));
        if (!detalhe.isEmpty())
            html += u" <span style=\"color:%1\">"_s.arg(cores().naSuperficieVariante.name()) +
                    escapar(detalhe) + u"</span>"_s;
        auto* frase = new QLabel;
        frase->setObjectName(u"registro-frase"_s);
        componentes::textoRicoDoPrograma(frase, html);
        frase->setWordWrap(true);
        textos->addWidget(frase);
        // The heading already gives the day, so only what follows the first space is kept: a text
        // of the form "dd/mm hh:mm" leaves "hh:mm". A text without a space would leave an empty
        // label.
        const QString dataHora = gestao_equipe::dataCurta(inteiroDe(e, "quando"));
        QLabel* hora = componentes::rotulo(dataHora.section(u' ', 1), "legenda");
        hora->setObjectName(u"registro-hora"_s);
        textos->addWidget(hora);
        lh->addLayout(textos, 1);
        bloco->addWidget(linha);
    }
    coluna->addLayout(bloco);
}

// ---- Usage

namespace {

// A row of the per-person or per-conversation cards: leading view, title, value text, the bar
// and the subtitle.
class Barra : public QWidget {
public:
    Barra(qint64 valor, qint64 maximo) : _valor(valor), _maximo(maximo) {
        setFixedHeight(8);
        setMinimumWidth(40);
    }
    // Computed from the current width at each call, so the filled part follows a resize without
    // any stored state.
    int preenchido() const { return AbaUsoDaEquipe::larguraDaBarra(_valor, _maximo, width()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cores().containerMaisAlto);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        const int w = preenchido();
        // A value of zero leaves the bare track, which was painted first.
        if (w <= 0) return;
        p.setBrush(cores().primaria);
        p.drawRoundedRect(QRectF(0, 0, w, height()), 4, 4);
    }

private:
    qint64 _valor;
    qint64 _maximo;
};

// Builds one row and takes over `inicio` through the layout. `valor` and `maximo` set nothing but
// the length of the bar; the visible figure is `textoDoValor`, so the caller must derive both from
// the same measure.
QWidget* barraHorizontal(QWidget* inicio, const QString& titulo, const QString& subtitulo, qint64 valor,
                         qint64 maximo, const QString& textoDoValor) {
    auto* linha = new QWidget;
    linha->setObjectName(u"uso-barra"_s);
    linha->setToolTip(QString(titulo + u": "_s + textoDoValor).toHtmlEscaped());
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    h->addWidget(inicio, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(3);
    auto* topo = new QHBoxLayout;
    QLabel* t = componentes::textoSimples(titulo, 14, cores().naSuperficie, true);
    t->setObjectName(u"uso-barra-titulo"_s);
    // The title's own width is ignored, so a long name cannot widen the card. It gets what is left
    // beside the value, which keeps its full width.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    topo->addWidget(t, 1);
    QLabel* valorRotulo = componentes::textoSimples(textoDoValor, 13.5, cores().naSuperficie, true);
    valorRotulo->setObjectName(u"uso-barra-valor"_s);
    topo->addWidget(valorRotulo);
    v->addLayout(topo);
    auto* barra = new Barra(valor, maximo);
    barra->setObjectName(u"uso-barra-trilho"_s);
    v->addWidget(barra);
    QLabel* s = componentes::rotulo(subtitulo, "legenda");
    s->setObjectName(u"uso-barra-subtitulo"_s);
    s->setTextFormat(Qt::PlainText);
    v->addWidget(s);
    h->addLayout(v, 1);
    return linha;
}

// The 30-day chart.
class BarrasPorDia : public QWidget {
public:
    // Needs at least one day, since barra() divides by their number and the tooltip's index is
    // clamped to size - 1. `maximo` should be the largest count in `dias`; a larger count would be
    // cut at kAltura.
    BarrasPorDia(QList<QPair<QString, qint64>> dias, qint64 maximo)
        : _dias(std::move(dias)), _maximo(maximo) {
        setObjectName(u"uso-por-dia"_s);
        setFixedHeight(110);
        setMouseTracking(true);
    }
    // Six pixels less than the fixed height of 110, so the tallest bar does not touch the top
    // edge.
    static constexpr int kAltura = 104;
    // Scales to kAltura with a floor of 2, so a day without requests still leaves a visible stub.
    // With a maximum of 20, a count of 5 gives 26 and a count of 20 gives 104; a count of 1 out of
    // 200 rounds to 1 and is raised to 2.
    static int alturaDe(qint64 n, qint64 max) {
        if (max <= 0) return 2;
        return std::clamp(int(std::lround(double(n) / double(max) * kAltura)), 2, kAltura);
    }
    // Gives each day an equal slot and leaves 1.5 pixels free on both sides. At a width of 600
    // with 30 days the slot is 20, so bar 2 starts at 41.5 and is 17 wide. In a very narrow chart
    // the bar stays at least 1 wide.
    QRectF barra(int i) const {
        const qreal w = qreal(width()) / _dias.size();
        const int h = alturaDe(_dias[i].second, _maximo);
        return QRectF(i * w + 1.5, height() - h, std::max<qreal>(1, w - 3), h);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < _dias.size(); ++i) {
            p.setBrush(_dias[i].second != 0 ? cores().primaria : cores().containerMaisAlto);
            const QRectF r = barra(i);
            QPainterPath forma;
            const qreal raio = std::min<qreal>(3, r.width() / 2);
            // The shape is made longer than the bar by one radius and then clipped to it, which
            // cuts the lower rounded corners off: the top is round and the foot is flat.
            forma.addRoundedRect(r.adjusted(0, 0, 0, raio), raio, raio);
            p.save();
            p.setClipRect(r);
            p.drawPath(forma);
            p.restore();
        }
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            const QPoint pos = static_cast<QHelpEvent*>(e)->pos();
            // Maps the pointer to a day by proportion: at x = 45 in a width of 600 with 30 days it
            // gives 2. The clamp covers the right edge, and the max avoids a division by zero.
            const int i =
                std::clamp(int(pos.x() * _dias.size() / std::max(1, width())), 0, int(_dias.size()) - 1);
            const QString d = _dias[i].first;
            // The text must be set before the call to QWidget::event below, which shows whatever
            // tooltip the widget holds at that moment.
            setToolTip(d.mid(8, 2) + u'/' + d.mid(5, 2) + u": "_s + QString::number(_dias[i].second) + u' ' +
                       idioma::t(u"pedidos"_s));
        }
        return QWidget::event(e);
    }

private:
    QList<QPair<QString, qint64>> _dias;
    qint64 _maximo;
};

// Expects a day written as yyyy-mm-dd and picks out the day and month by position, giving dd/mm.
QString ddmm(const QString& chave) {
    return chave.mid(8, 2) + u'/' + chave.mid(5, 2);
}

// Joins the server's rows with the fixed list of days through a table keyed by day. Days without a
// row count as zero, and if a day came twice the later row would replace the earlier one.
QWidget* graficoPorDia(const QList<Json>& porDia) {
    QHash<QString, qint64> tabela;
    qint64 soma = 0;
    for (const Json& r : porDia)
        tabela.insert(textoDe(r, "dia"), inteiroDe(r, "prompts"));
    for (const qint64 v : std::as_const(tabela))
        soma += v;
    // With nothing to count, a sentence takes the chart's place, since thirty equal stubs would
    // tell the reader nothing.
    if (soma == 0) {
        QLabel* nada =
            componentes::rotulo(idioma::t(u"Nenhum pedido à IA nos últimos 30 dias."_s), "secundario");
        nada->setObjectName(u"uso-sem-pedidos"_s);
        return nada;
    }
    QList<QPair<QString, qint64>> dias;
    qint64 maximo = 0;
    for (const QString& d : gestao_equipe::ultimosTrintaDias()) {
        dias << qMakePair(d, tabela.value(d, 0));
        maximo = std::max(maximo, dias.last().second);
    }
    auto* caixa = new QWidget;
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    QLabel* max = componentes::rotulo(
        idioma::t(u"máximo"_s) + u' ' + QString::number(maximo) + u' ' + idioma::t(u"por dia"_s), "legenda");
    max->setObjectName(u"uso-maximo"_s);
    v->addWidget(max);
    v->addWidget(new BarrasPorDia(dias, maximo));
    v->addWidget(componentes::divisor());
    auto* eixo = new QHBoxLayout;
    eixo->addWidget(componentes::rotulo(ddmm(dias.first().first), "legenda"));
    eixo->addStretch();
    // Needs at least sixteen days in the list. The equal stretches on both sides keep this label
    // near the middle, and the right end is written as today, so the list must run from oldest to
    // newest.
    eixo->addWidget(componentes::rotulo(ddmm(dias[15].first), "legenda"));
    eixo->addStretch();
    eixo->addWidget(componentes::rotulo(idioma::t(u"hoje"_s), "legenda"));
    v->addLayout(eixo);
    return caixa;
}

} // namespace

AbaUsoDaEquipe::AbaUsoDaEquipe(ResumoEquipe equipe, QWidget* pai)
    : AbaCarregadaDaEquipe(u"uso-"_s, u"/uso"_s, std::move(equipe), pai) {
    _redesenhar();
    assincrono::soltar(_carregar(), u"[equipe] uso: "_s);
}

// Keeps the answer whole; _lista takes the separate lists out of it when drawing.
void AbaUsoDaEquipe::_receber(const Json& r) {
    _uso = r;
}

// Gives an empty list before the first answer, so callers need no test of their own.
QList<Json> AbaUsoDaEquipe::_lista(const char* chave) const {
    return _uso ? gestao_equipe::objetosDe(*_uso, chave) : QList<Json>();
}

// "tokens" selects tokens, and any other value makes _desenhar count requests.
void AbaUsoDaEquipe::definirMedida(const QString& medida) {
    if (medida == _medida) return;
    _medida = medida;
    _redesenhar();
}

// Gives the filled width in pixels: 0 without a value, a maximum or room, otherwise at least 4 so
// that a small share stays visible. With 300 available, 50 of 200 gives 75 and 1 of 1000 rounds to
// 0 and is raised to 4. The outer min keeps that floor from exceeding a track narrower than 4.
int AbaUsoDaEquipe::larguraDaBarra(qint64 valor, qint64 maximo, int disponivel) {
    if (valor < 1 || maximo <= 0 || disponivel <= 0) return 0;
    const double fracao = std::clamp(double(valor) / double(maximo), 0.0, 1.0);
    return std::min(disponivel, std::max(4, int(std::lround(fracao * disponivel))));
}

void AbaUsoDaEquipe::_desenhar(QVBoxLayout* coluna) {
    const QList<Json> pessoas = _lista("por_pessoa");
    const QList<Json> salas = _lista("por_sala");
    // The month's totals are summed from the per-person list alone; the conversation list is not
    // added, which would count the same use twice.
    qint64 prompts = 0, tokens = 0, mensagens = 0, pago = 0;
    for (const Json& p : pessoas) {
        prompts += inteiroDe(p, "prompts");
        tokens += inteiroDe(p, "tokens");
        mensagens += inteiroDe(p, "mensagens");
        pago += inteiroDe(p, "pago_equipe");
    }
    auto* numeros = new QWidget;
    numeros->setObjectName(u"uso-numeros"_s);
    auto* fluxo = new LayoutDeFluxo(10, 10, Qt::AlignLeft, numeros);
    fluxo->setContentsMargins(0, 0, 0, 0);
    const QColor primaria = cores().primaria;
    fluxo->addWidget(numeroDaGestao(gestao_equipe::numeroCurto(prompts), idioma::t(u"pedidos à IA no mês"_s),
                                    u"brilhos"_s, primaria));
    fluxo->addWidget(numeroDaGestao(gestao_equipe::numeroCurto(tokens), idioma::t(u"tokens no mês"_s),
                                    u"grafico"_s, primaria));
    fluxo->addWidget(numeroDaGestao(gestao_equipe::numeroCurto(mensagens), idioma::t(u"mensagens no mês"_s),
                                    u"conversa"_s, primaria));
    if (pago > 0)
        fluxo->addWidget(numeroDaGestao(gestao_equipe::numeroCurto(pago),
                                        idioma::t(u"tokens pagos pela equipe"_s), u"plano"_s,
                                        QColor::fromRgba(0xFFCA8A04)));
    coluna->addWidget(numeros);

    auto* porDia = new CartaoDeSecao(u"evento"_s, idioma::t(u"Pedidos à IA por dia"_s),
                                     idioma::t(u"Últimos 30 dias, nas conversas de IA da equipe."_s));
    porDia->setObjectName(u"uso-cartao-dias"_s);
    porDia->corpo()->addWidget(graficoPorDia(_lista("por_dia")));
    coluna->addWidget(porDia);

    // The measure of the person and conversation cards.
    auto* medida = new QWidget;
    medida->setObjectName(u"uso-medida"_s);
    auto* mh = new QHBoxLayout(medida);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->setSpacing(0);
    QPointer<AbaUsoDaEquipe> eu(this);
    for (const auto& [valor, rotulo] :
         {qMakePair(u"tokens"_s, idioma::t(u"Tokens"_s)), qMakePair(u"pedidos"_s, idioma::t(u"Pedidos"_s))}) {
        QPushButton* b = pilula(rotulo, {}, valor == _medida, u"uso-medida-"_s + valor);
        const QString v = valor;
        // Checked again by hand for the same reason as the log's chips: a second click on the
        // chosen measure would otherwise leave neither button checked.
        connect(b, &QPushButton::clicked, this, [eu, v, b] {
            b->setChecked(true);
            if (eu) eu->definirMedida(v);
        });
        mh->addWidget(b);
    }
    const bool porTokens = _medida == u"tokens";
    // The measure called "pedidos" on screen is the field "prompts" in the answer.
    const auto valorDe = [porTokens](const Json& r) {
        return inteiroDe(r, porTokens ? "tokens" : "prompts");
    };
    const auto textoDoValor = [porTokens](const Json& r) -> QString {
        return porTokens ? gestao_equipe::numeroCurto(inteiroDe(r, "tokens")) + u' ' + idioma::t(u"tokens"_s)
                         : QString::number(inteiroDe(r, "prompts")) + u' ' + idioma::t(u"pedidos"_s);
    };
    // Starts from zero, so a list without use gives 0, for which larguraDaBarra draws no filled
    // part. It holds valorDe by reference and must not outlive this method.
    const auto maximoDe = [&valorDe](const QList<Json>& lista) {
        qint64 m = 0;
        for (const Json& r : lista)
            m = std::max(m, valorDe(r));
        return m;
    };

    auto* porPessoa = new CartaoDeSecao(
        u"conta"_s, idioma::t(u"Por pessoa"_s),
        idioma::t(
            u"Cada pedido conta no limite de quem mandou; \"pago pela equipe\" saiu da bolsa do dono. Modelo no PC do host não conta."_s),
        false, medida);
    porPessoa->setObjectName(u"uso-cartao-pessoas"_s);
    if (pessoas.isEmpty()) {
        porPessoa->corpo()->addWidget(
            componentes::rotulo(idioma::t(u"Nenhum uso ainda neste mês."_s), "legenda"));
    } else {
        // The maximum is taken within this card, so lengths compare people with each other and not
        // with conversations. Values of 300 and 100 give a full bar and a third of one.
        const qint64 maximo = maximoDe(pessoas);
        for (const Json& p : pessoas) {
            auto* foto = new FotoDaPessoa(
                FotoDaPessoa::Dados{textoDe(p, "nome"), textoDe(p, "foto"), textoDe(p, "user_id"), {}, 28});
            porPessoa->corpo()->addWidget(barraHorizontal(
                foto, textoDe(p, "nome"),
                QString::number(inteiroDe(p, "prompts")) + u' ' + idioma::t(u"pedidos"_s) + u" · "_s +
                    QString::number(inteiroDe(p, "mensagens")) + u' ' + idioma::t(u"mensagens"_s),
                valorDe(p), maximo, textoDoValor(p)));
        }
    }
    coluna->addWidget(porPessoa);

    auto* porSala = new CartaoDeSecao(u"conversa"_s, idioma::t(u"Por conversa"_s), {});
    porSala->setObjectName(u"uso-cartao-salas"_s);
    if (salas.isEmpty()) {
        porSala->corpo()->addWidget(
            componentes::rotulo(idioma::t(u"Nenhum uso ainda neste mês."_s), "legenda"));
    } else {
        const qint64 maximo = maximoDe(salas);
        for (const Json& s : salas) {
            // Anything that is not "canal" is shown as an AI conversation, in both the icon and
            // the object name.
            QLabel* icone =
                componentes::iconeFixo(textoDe(s, "tipo") == u"canal" ? u"grupos"_s : u"brilhos"_s,
                                       cores().naSuperficieVariante, 22);
            icone->setObjectName(textoDe(s, "tipo") == u"canal" ? u"uso-icone-canal"_s : u"uso-icone-ia"_s);
            const QString nome = textoDe(s, "sala");
            porSala->corpo()->addWidget(
                barraHorizontal(icone, nome.isEmpty() ? idioma::t(u"Conversa"_s) : nome,
                                QString::number(inteiroDe(s, "prompts")) + u' ' + idioma::t(u"pedidos"_s),
                                valorDe(s), maximo, textoDoValor(s)));
        }
    }
    coluna->addWidget(porSala);
}
