#include "ui/chat/historico_da_conversa.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/mensagem/message_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QList>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace divisor_turno {

bool separarTurnos(const QString* papelAnterior, const QString& papelAtual) {
    return papelAnterior && *papelAnterior == u"assistant"_s && papelAtual == u"user"_s;
}

} // namespace divisor_turno

namespace chat_page {

namespace {

// The local days last asked for, each as the span of instants it covers. The rows of a history
// ask for the same few days at every build, and each conversion to local time reads the time
// zone again (the status of its file). The spans are dropped when TZ changes and after a
// second, so a change of the system's zone shows at the next build after it.
struct DiasLembrados {
    struct Dia {
        qint64 inicio = 0, fim = 0; // [inicio, fim), UTC milliseconds
        QDate data;
    };
    QList<Dia> dias;
    QByteArray tz;
    std::chrono::steady_clock::time_point desde;
    static constexpr qsizetype kDias = 8;
    static constexpr std::chrono::seconds kValidade{1};
};

} // namespace

QDate diaLocal(qint64 ms) {
    thread_local DiasLembrados lembrados;
    const auto agora = std::chrono::steady_clock::now();
    QByteArray tz = qgetenv("TZ");
    if (tz != lembrados.tz || agora - lembrados.desde > DiasLembrados::kValidade ||
        lembrados.dias.size() >= DiasLembrados::kDias) {
        lembrados.dias.clear();
        lembrados.tz = std::move(tz);
        lembrados.desde = agora;
    }
    for (const DiasLembrados::Dia& d : std::as_const(lembrados.dias))
        if (ms >= d.inicio && ms < d.fim) return d.data;
    const QDate data = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    const qint64 inicio = data.startOfDay().toMSecsSinceEpoch();
    const qint64 fim = data.addDays(1).startOfDay().toMSecsSinceEpoch();
    // A day whose bounds do not hold the instant (a zone's odd transition) is not kept.
    if (ms >= inicio && ms < fim) lembrados.dias.append({inicio, fim, data});
    return data;
}

bool mudouDeDia(std::optional<qint64> criadaAnterior, qint64 criadaAtual) {
    return !criadaAnterior || diaLocal(*criadaAnterior) != diaLocal(criadaAtual);
}

QString rotuloDoDia(qint64 instanteMs, qint64 agoraMs) {
    const QDate dia = diaLocal(instanteMs);
    const QDate hoje = diaLocal(agoraMs);
    const qint64 dias = dia.daysTo(hoje);
    if (dias == 0) return idioma::t(u"Hoje"_s);
    if (dias == 1) return idioma::t(u"Ontem"_s);
    const bool outroAno = dia.year() != hoje.year();
    // Each language writes a day its own way; Portuguese keeps its short lower-case months.
    const QString& lingua = Idioma::codigo();
    if (lingua == u"en") return QLocale(QLocale::English).toString(dia, outroAno ? u"MMM d, yyyy"_s : u"MMM d"_s);
    if (lingua == u"es") return QLocale(QLocale::Spanish).toString(dia, outroAno ? u"d MMM yyyy"_s : u"d MMM"_s);
    if (lingua == u"ja") return QLocale(QLocale::Japanese).toString(dia, outroAno ? u"yyyy年M月d日"_s : u"M月d日"_s);
    static const char* const meses[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                        "jul", "ago", "set", "out", "nov", "dez"};
    QString r = QString::number(dia.day()) + u" de "_s + QString::fromLatin1(meses[dia.month() - 1]);
    if (outroAno) r += u" de "_s + QString::number(dia.year());
    return r;
}

} // namespace chat_page

// ---- Turn divider

DivisorDeTurno::DivisorDeTurno(QWidget* pai) : QWidget(pai) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize DivisorDeTurno::sizeHint() const {
    return {40, 1 + 2 * tema::espaco::m};
}

void DivisorDeTurno::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(tema::atual().cores().divisor, 1));
    const int y = height() / 2;
    p.drawLine(0, y, width(), y);
}

// ---- Day separator

SeparadorDeDia::SeparadorDeDia(qint64 instanteMs, QWidget* pai) : QWidget(pai), _instante(instanteMs) {
    setObjectName(u"separador-de-dia"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(tema::atual().fonte(tema::Papel::legenda));
    setFixedHeight(sizeHint().height());
    setToolTip(rotulo());
}

void SeparadorDeDia::definir(qint64 instanteMs) {
    _instante = instanteMs;
    setToolTip(rotulo());
    update();
}

QString SeparadorDeDia::rotulo() const {
    return chat_page::rotuloDoDia(_instante, relogio::agoraMs());
}

QSize SeparadorDeDia::sizeHint() const {
    return {120, fontMetrics().height() + 2 * tema::espaco::p};
}

void SeparadorDeDia::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const tema::Cores& c = tema::atual().cores();
    // The label takes at most the width less 48 and never less than 40.
    const int maximo = std::max(40, width() - 48);
    const QString texto = fontMetrics().elidedText(rotulo(), Qt::ElideRight, maximo);
    const int larguraDoTexto = std::min(maximo, fontMetrics().horizontalAdvance(texto));
    const int meio = width() / 2;
    const int y = height() / 2;
    const int folga = tema::espaco::m;
    p.setPen(QPen(c.divisor, 1));
    p.drawLine(0, y, std::max(0, meio - larguraDoTexto / 2 - folga), y);
    p.drawLine(std::min(width(), meio + larguraDoTexto / 2 + folga), y, width(), y);
    p.setPen(c.naSuperficieVariante);
    p.drawText(QRect(meio - larguraDoTexto / 2, 0, larguraDoTexto, height()), Qt::AlignCenter, texto);
}

// ---- Body width

QString aplicarFaixaDoMiolo(QHBoxLayout* linha, const QString& layout,
                            const std::function<void(int)>& limitar) {
    if (layout == u"full"_s) {
        linha->setContentsMargins(tema::espaco::m, 0, tema::espaco::g + tema::espaco::xs, 0);
        limitar(QWIDGETSIZE_MAX);
        linha->setStretch(0, 0);
        linha->setStretch(1, 1);
        linha->setStretch(2, 0);
        return layout;
    }
    linha->setContentsMargins(0, 0, 0, 0);
    limitar(980);
    // The held part takes the width up to its limit; the sides share what is left.
    linha->setStretch(0, 1);
    linha->setStretch(1, 1000);
    linha->setStretch(2, 1);
    return u"boxed"_s;
}

MioloDaConversa::MioloDaConversa(QWidget* filho, const QString& layout, QWidget* pai)
    : QWidget(pai), _filho(filho) {
    // Draws nothing of its own: a row that grows paints only what comes into view.
    setAttribute(Qt::WA_StaticContents);
    _linha = new QHBoxLayout(this);
    _linha->setSpacing(0);
    _linha->addStretch();
    _linha->addWidget(filho);
    _linha->addStretch();
    definirLayout(layout);
}

QSize MioloDaConversa::sizeHint() const {
    // Once placed, its own width: the child's hint spread across the row would give the child
    // a share narrower than it is shown at, where it would be measured too (a wrapped text laid
    // out again at that width and back, twice a frame while it grows).
    if (!testAttribute(Qt::WA_Resized)) return QWidget::sizeHint();
    return {width(), heightForWidth(width())};
}

void MioloDaConversa::definirLayout(const QString& layout) {
    if (_layout == (layout == u"full"_s ? layout : u"boxed"_s)) return;
    _layout = aplicarFaixaDoMiolo(_linha, layout, [this](int largura) { _filho->setMaximumWidth(largura); });
}

// ---- One row

// The row's column in the band. It counts in the band's row as a plain widget holding it would
// (see QWidgetItem): its least width within its widest, its widest that alone whatever it holds,
// so the row shares its width out to the pixel as a row with such a widget does.
class ColunaDoMiolo final : public QVBoxLayout {
public:
    void definirLarguraMaxima(int largura) {
        if (largura == _larguraMaxima) return;
        _larguraMaxima = largura;
        invalidate();
    }
    QSize minimumSize() const override {
        QSize s = QVBoxLayout::minimumSize();
        s.setWidth(std::min(s.width(), _larguraMaxima));
        return s;
    }
    QSize maximumSize() const override { return {_larguraMaxima, QWIDGETSIZE_MAX}; }

private:
    int _larguraMaxima = QWIDGETSIZE_MAX;
};

// The row's band. A change inside the row invalidates the row's own layout alone (see
// QWidget::updateGeometry), and a layout within it keeps what it measured until the row is
// laid out again: the band passes it on to the column, so the row answers its new height at
// once when asked before that (as the list does, see ListaDeMensagens::disporAgora).
class FaixaDaLinha final : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;
    void definirColuna(QLayout* coluna) { _coluna = coluna; }
    void invalidate() override {
        QHBoxLayout::invalidate();
        if (_coluna) _coluna->invalidate();
    }

private:
    QLayout* _coluna = nullptr;
};

LinhaDoHistoricoView::LinhaDoHistoricoView(const QString& mensagemId, MessageView* vista,
                                           const QString& layout, QWidget* pai)
    : QWidget(pai), _id(mensagemId), _vista(vista) {
    setObjectName(u"viva-"_s + mensagemId);
    setAttribute(Qt::WA_StaticContents);
    auto* faixa = new FaixaDaLinha(this);
    _linha = faixa;
    _linha->setSpacing(0);
    _linha->addStretch();
    _coluna = new ColunaDoMiolo;
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    _linha->addLayout(_coluna);
    faixa->definirColuna(_coluna);
    _linha->addStretch();
    _coluna->addWidget(vista);
    definirLayout(layout);
}

void LinhaDoHistoricoView::definirLayout(const QString& layout) {
    if (_layout == (layout == u"full"_s ? layout : u"boxed"_s)) return;
    _layout =
        aplicarFaixaDoMiolo(_linha, layout, [this](int largura) { _coluna->definirLarguraMaxima(largura); });
}

void LinhaDoHistoricoView::definirDivisor(bool mostrar) {
    if (mostrar == (_divisor != nullptr)) return;
    if (mostrar) {
        _divisor = new DivisorDeTurno;
        _divisor->setObjectName(u"turno-"_s + _id);
        _coluna->insertWidget(0, _divisor);
    } else {
        delete _divisor;
        _divisor = nullptr;
    }
}

void LinhaDoHistoricoView::definirSeparador(std::optional<qint64> instante) {
    if (!instante) {
        delete _separador;
        _separador = nullptr;
        return;
    }
    if (_separador) {
        _separador->definir(*instante);
        return;
    }
    _separador = new SeparadorDeDia(*instante);
    _coluna->insertWidget(_divisor ? 1 : 0, _separador);
}

void LinhaDoHistoricoView::definirNaoLidas(std::optional<qint64> naoLidas) {
    if (naoLidas && *naoLidas <= 0) naoLidas.reset();
    if (naoLidas == _quantasNaoLidas) return;
    _quantasNaoLidas = naoLidas;
    delete _naoLidas;
    _naoLidas = nullptr;
    if (!naoLidas) return;
    _naoLidas = new SeparadorDaConversa(
        conversa_entre_pessoas::rotuloDasNaoLidas(int(std::min<qint64>(*naoLidas, 999'999))));
    _naoLidas->setObjectName(u"nao-lidas-"_s + _id);
    // Under the turn divider and the day separator, right above the message.
    _coluna->insertWidget((_divisor ? 1 : 0) + (_separador ? 1 : 0), _naoLidas);
}

void LinhaDoHistoricoView::definirSanfona(QWidget* sanfona) {
    if (_sanfona == sanfona) return;
    if (_sanfona) {
        _sanfona->hide();
        _sanfona->deleteLater();
    }
    _sanfona = sanfona;
    if (sanfona) _coluna->addWidget(sanfona);
}
