/*
 * Runs the desktop mascot in a child process and lets parent and child talk through small files
 * beside the state file. The parent writes the state and a heartbeat; the child writes its
 * position and the person's requests. `MascoteDesktop` queues starts and state writes on one
 * chain, and on each beat renews the heartbeat, copies a moved position into the state and serves
 * a new request. `JanelaDoMascote` polls the files, redraws on a change and reports the parent's
 * death once the heartbeat is stale. State, request and heartbeat must be on disk before the child
 * starts.
 */
#include "sinapses/mascote_desktop.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/processo.h"
#include "core/texto/idioma.h"
#include "plataforma/canal_de_metodos.h"
#include "sinapses/alertas.h"
#include "sinapses/em_curso.h"
#include "sinapses/personagem_da_sinapse.h"
#include "sinapses/sinapses_estado.h"

#include <QCoro/QCoroFuture>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kTagDoPai = u"[sinapse-desktop] "_s;
// The heartbeat timer also collects the child's requests, so a click on the mascot waits up to
// about this long before the parent acts.
constexpr qint64 kPulsoMs = 500;
constexpr qint64 kTickMs = 400;
constexpr qint64 kParadaMs = 2000;
// The window, the view and the clamping in `posicaoInicial` share this size, and the rectangles of
// the body, name and balloon must fit inside it.
constexpr int kLargura = 168;
constexpr int kAltura = 280;

QString pastaDe(const QString& caminho) {
    return QFileInfo(caminho).absolutePath();
}

// At most the ceiling, read beneath the file's own folder: a link, a FIFO or a device there
// is refused, never followed or waited on.
std::optional<QByteArray> lerPequeno(const QString& caminho) {
    try {
        const nucleo::Cerca cerca(pastaDe(caminho));
        return cerca.ler(QFileInfo(caminho).fileName(), ArquivosDoMascote::kTeto);
    } catch (...) {
        // Any exception, from opening the folder to reading the file, becomes an empty answer, so
        // a poll never fails because a file is not there yet.
        return std::nullopt;
    }
}

void avisar(const QString& tag) {
    // Reads the exception being handled, so it must be called from inside a catch block.
    depuracao::escrever(tag + depuracao::textoDoErro(std::current_exception()));
}

} // namespace

// ---- The side files.

ArquivosDoMascote::ArquivosDoMascote(QString caminho) : _caminho(std::move(caminho)) {}

std::optional<Json> ArquivosDoMascote::ler(const QString& caminho) {
    const std::optional<QByteArray> bytes = lerPequeno(caminho);
    if (!bytes) return std::nullopt;
    std::optional<Json> lido = json::tentarLer(*bytes);
    // Only a JSON object counts. Callers index the result by key, so an array, a bare number or
    // broken text is treated as no file.
    if (!lido || !lido->is_object()) return std::nullopt;
    return lido;
}

QCoro::Task<> ArquivosDoMascote::gravar(Json estado) {
    // The caller's state carries no position, because the child keeps that in its own file. It is
    // folded in at every write, or a new mood would erase it from the state. The copied text is
    // remembered so that `sincronizarPosicao` can tell when the child has moved; "null" stands for
    // no position yet.
    const std::optional<Json> lida = ler(posicao());
    _posicaoCopiada = lida ? json::texto(*lida) : u"null"_s;
    if (lida) estado["posicao"] = *lida;
    co_await ArquivoAtomico::gravarTexto(_caminho, json::texto(estado));
}

QCoro::Task<> ArquivosDoMascote::pedir(QString texto) {
    // The time makes each request distinct: `atender` serves only one newer than the last, so
    // asking for the same thing twice works while rereading the same file does nothing.
    co_await ArquivoAtomico::gravarTexto(
        pedido(), json::texto(Json{{"pedido", json::utf8(texto)}, {"quando", relogio::agoraMs()}}));
}

QCoro::Task<> ArquivosDoMascote::bater() {
    co_await ArquivoAtomico::gravarTexto(pulso(), QString::number(relogio::agoraMs()));
}

void ArquivosDoMascote::atender(const Acoes& acoes) {
    const std::optional<Json> p = ler(pedido());
    if (!p) return;
    qint64 quando = 0;
    if (const Json* q = json::campo(*p, "quando"); q && q->is_number()) {
        const double d = q->get<double>();
        // The bound keeps the conversion to a 64-bit integer defined. A value such as 1e300 leaves
        // `quando` at 0, as a missing or non-numeric field does.
        if (std::isfinite(d) && std::abs(d) < 9e15) quando = qint64(d);
    }
    if (quando <= _ultimoPedido) return;
    // Marked as served before the action runs, so a request whose action throws is not repeated at
    // the next beat.
    _ultimoPedido = quando;
    const Json* t = json::campo(*p, "pedido");
    const QString pedido = t && t->is_string() ? json::qs(*t) : QString();
    // Anchored at the very end: "$" alone would let a final newline through.
    static const QRegularExpression alerta(u"\\Aalerta:[a-f0-9]{64}\\z"_s);
    if (pedido == u"abrir") {
        if (acoes.abrir) acoes.abrir();
    } else if (pedido == u"esconder") {
        if (acoes.esconder) acoes.esconder();
    } else if (pedido == u"fechar") {
        if (acoes.fechar) acoes.fechar();
    } else if (alerta.match(pedido).hasMatch()) {
        // Skips the seven characters of "alerta:" and passes on the 64 hex digits alone.
        if (acoes.abrirAlerta) acoes.abrirAlerta(pedido.mid(7));
    }
}

// A heartbeat that is missing or is not a number means a dead parent, with no grace period. This
// is why the parent beats once before it starts the child.
bool ArquivosDoMascote::maeViva() const {
    const std::optional<QByteArray> bytes = lerPequeno(pulso());
    if (!bytes) return false;
    bool ok = false;
    const qint64 quando = QString::fromLatin1(bytes->trimmed()).toLongLong(&ok);
    if (!ok) return false;
    const qint64 idade = relogio::agoraMs() - quando;
    // A negative age, from a clock set back since the last beat, also counts as dead until a new
    // beat is written.
    return idade >= 0 && idade <= kIdadeDoPulsoMs;
}

QCoro::Task<> ArquivosDoMascote::sincronizarPosicao(Json estado) {
    const std::optional<Json> lida = ler(posicao());
    // Equal text means that the state file already holds this position, so a mascot that stays put
    // causes no writes. `gravar` reads the position again and updates the remembered text.
    if (!lida || json::texto(*lida) == _posicaoCopiada) co_return;
    co_await gravar(std::move(estado));
}

VigiaDaMae::VigiaDaMae(std::shared_ptr<ArquivosDoMascote> arquivos, std::function<void()> aoMorrer)
    : _arquivos(std::move(arquivos)), _aoMorrer(std::move(aoMorrer)) {}

bool VigiaDaMae::conferir() {
    // Death is final: the callback runs once, and a heartbeat that returns later does not revive
    // the watch.
    if (_morta) return false;
    if (_arquivos->maeViva()) return true;
    _morta = true;
    if (_aoMorrer) _aoMorrer();
    return false;
}

// ---- The child's view.

namespace {

// Coordinates are relative to the view, and painting, hit tests and the input region all use these
// same rectangles. Each is centred in the 168 px width (36 + 96 + 36 for the body), and they do
// not overlap: the balloon ends above y 140 and the body starts at 150.
constexpr QRect kCorpo(36, 150, 96, 96);
constexpr QRect kNome(4, 250, 160, 24);
constexpr QRect kBalao(14, 70, 140, 70);

std::optional<TipoDeAlertaDaSinapse> tipoDoAlerta(const QString& nome) {
    for (const TipoDeAlertaDaSinapse t : {TipoDeAlertaDaSinapse::recomendacao,
                                          TipoDeAlertaDaSinapse::lembrete, TipoDeAlertaDaSinapse::atencao})
        if (AlertaDaSinapse::nomeDoTipo(t) == nome) return t;
    // A name outside the list above gives no type, and `comAlerta` then reports no alert.
    return std::nullopt;
}

} // namespace

JanelaDoMascote::JanelaDoMascote(std::shared_ptr<ArquivosDoMascote> arquivos, Json estado,
                                 std::function<void()> aoMorrer, QWidget* pai)
    : QWidget(pai), _arquivos(arquivos), _estado(std::move(estado)), _mae(arquivos, std::move(aoMorrer)),
      _relogio(std::make_unique<relogio::Temporizador>()),
      _aposMover(std::make_unique<relogio::Temporizador>()),
      _fimDoCarinho(std::make_unique<relogio::Temporizador>()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedSize(kLargura, kAltura);
    // A replaceable hook: an empty function or an empty answer means there is no pointer to
    // follow, and `_tick` then stops asking.
    cursor = [] { return std::optional<QPointF>(QCursor::pos()); };
    // Every change of the region reaches the host, once per turn of the event loop.
    connect(this, &JanelaDoMascote::regiaoMudou, this, &JanelaDoMascote::pedirRegiao);
    _relogio->setRepetir(true);
    connect(_relogio.get(), &relogio::Temporizador::disparou, this, [this] { _tick(); });
    connect(_aposMover.get(), &relogio::Temporizador::disparou, this, [this] { _guardarPosicao(); });
    connect(_fimDoCarinho.get(), &relogio::Temporizador::disparou, this, [this] {
        _carinho.reset();
        update();
    });
    _relogio->iniciar(kTickMs);
}

JanelaDoMascote::~JanelaDoMascote() = default;

QRect JanelaDoMascote::retanguloDoCorpo() const {
    return kCorpo;
}
QRect JanelaDoMascote::retanguloDoNome() const {
    return kNome;
}
QRect JanelaDoMascote::retanguloDoBalao() const {
    return kBalao;
}

// Painting, the input region and clicks all ask this one question, so a balloon is never drawn
// without taking taps, or the reverse. A true answer also guarantees that "id" and "tipo" are
// strings and the type is known, which the code behind it relies on without checking again.
bool JanelaDoMascote::comAlerta() const {
    // Only an alert the main process could have written: its digest in lower-case hex and a
    // known type (anything else in the file draws no balloon and takes no tap).
    static const QRegularExpression digesto(u"\\A[0-9a-f]{64}\\z"_s);
    const Json* a = json::campo(_estado, "alerta");
    if (!a || !a->is_object()) return false;
    const Json* id = json::campo(*a, "id");
    const Json* tipo = json::campo(*a, "tipo");
    return id && id->is_string() && digesto.match(json::qs(*id)).hasMatch() && tipo && tipo->is_string() &&
           tipoDoAlerta(json::qs(*tipo));
}

QList<QRect> JanelaDoMascote::regiaoDeEntrada() const {
    if (_menuAberto) return {rect()};
    QList<QRect> r{kCorpo, kNome};
    if (comAlerta()) r << kBalao;
    return r;
}

Json JanelaDoMascote::regiaoEmJson() const {
    Json lista = Json::array();
    // With no alert and no menu the list is the body, {"x":36,"y":150,"width":96,"height":96},
    // followed by the name plate.
    for (const QRect& r : regiaoDeEntrada())
        lista.push_back(Json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}});
    return Json{{"rects", std::move(lista)}};
}

void JanelaDoMascote::marcarRegiaoEnviada(const Json& regiao) {
    _regiaoEnviada = json::texto(regiao);
}

void JanelaDoMascote::pedirRegiao() {
    if (_regiaoPedida) return;
    _regiaoPedida = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before sending, so a change raised from here on gets a turn of its own.
        _regiaoPedida = false;
        Json regiao = regiaoEmJson();
        QString texto = json::texto(regiao);
        // The region is computed now, not when the change was signalled. An alert that came and
        // went within one turn gives the same text and sends nothing.
        if (texto == _regiaoEnviada) return;
        _regiaoEnviada = std::move(texto);
        if (enviarRegiao) enviarRegiao(std::move(regiao));
    });
}

bool JanelaDoMascote::_reduzir() const {
    const Json* r = json::campo(_estado, "reduzirMovimento");
    return r && r->is_boolean() && r->get<bool>();
}

void JanelaDoMascote::_tick() {
    // A tick that fires inside another, as a nested event loop can cause, is skipped; the guard
    // below clears the flag on every way out.
    if (_ocupado) return;
    _ocupado = true;
    const auto fim = qScopeGuard([this] { _ocupado = false; });
    if (!_mae.conferir()) return;
    // The texts are compared, so an unchanged file costs no repaint. A file that cannot be read
    // keeps the last state on screen.
    if (const std::optional<Json> novo = _arquivos->ler();
        novo && json::texto(*novo) != json::texto(_estado)) {
        const bool alertaAntes = comAlerta();
        _estado = *novo;
        Idioma::aplicar(json::qs(_estado.value("idioma", Json(""))));
        update();
        // The region depends on whether there is an alert, not on which one, so one alert
        // replacing another changes only the drawing.
        if (alertaAntes != comAlerta()) Q_EMIT regiaoMudou();
    }
    if (!_seguir || !isVisible()) return;
    const Json* seguir = json::campo(_estado, "seguirMouse");
    // A missing "seguirMouse" means follow, and a missing "reduzirMovimento" means no reduction;
    // only real booleans change that.
    const bool congelado = _reduzir() || (seguir && seguir->is_boolean() && !seguir->get<bool>());
    const std::optional<QPointF> ponteiro = cursor ? cursor() : std::nullopt;
    if (!ponteiro) {
        // No pointer to ask on this platform: stop asking for good.
        _seguir = false;
        return;
    }
    const std::optional<QPointF> o =
        _olharGlobal.observar([] { return QRectF(kCorpo); }, [&ponteiro] { return *ponteiro; },
                              [this] { return QPointF(mapToGlobal(QPoint(0, 0))); }, congelado);
    // `_olhar` stays at the last drawn value, so slow movement still adds up: from 0.10 on one
    // axis, 0.13 is ignored, but 0.15 differs by 0.05 and is drawn.
    if (o && std::hypot(o->x() - _olhar.x(), o->y() - _olhar.y()) > 0.04) {
        _olhar = *o;
        update();
    }
}

void JanelaDoMascote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AparenciaDaSinapse aparencia =
        AparenciaDaSinapse::fromJson(_estado.value("aparencia", Json::object()));
    // Petting overrides the mood in the state until its timer ends. A missing or unknown mood name
    // gives the neutral face.
    const HumorDaSinapse humor =
        _carinho.value_or(humor_da_sinapse::deNome(json::qs(_estado.value("humor", Json(""))))
                              .value_or(HumorDaSinapse::neutro));
    const PersonagemDaSinapse personagem{aparencia::formaDaAparencia(aparencia),
                                         aparencia::corDaAparencia(aparencia), humor, _olhar};
    p.save();
    p.translate(kCorpo.topLeft());
    personagem.paint(p, kCorpo.size());
    p.restore();

    // The name on a soft plate, so it reads on any desktop.
    const QString nome = json::qs(_estado.value("nome", Json("")));
    if (!nome.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        const QString cortado = p.fontMetrics().elidedText(nome, Qt::ElideRight, kNome.width() - 16);
        // The plate fits the shortened text with 8 px on each side. A 60 px text gives a plate 76
        // px wide starting at x 45 (83 - 38).
        const int largura = p.fontMetrics().horizontalAdvance(cortado) + 16;
        const QRect placa(kNome.center().x() - largura / 2, kNome.top(), largura, kNome.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 24, 36, 200));
        p.drawRoundedRect(placa, 12, 12);
        p.setPen(Qt::white);
        p.drawText(placa, Qt::AlignCenter, cortado);
    }

    if (comAlerta()) {
        const QString tipo = json::qs(_estado["alerta"].value("tipo", Json("")));
        p.setPen(QPen(QColor(0x25, 0x31, 0x44), 1));
        p.setBrush(Qt::white);
        QPainterPath balao;
        // The last 12 px of the rectangle are left for the tail. Its base lies at y 127, just
        // inside the body that ends at 128, so `simplified` can join both into one outline without
        // a line between them.
        balao.addRoundedRect(QRectF(kBalao.adjusted(0, 0, 0, -12)), 14, 14);
        const QPointF ponta(kBalao.center().x(), kBalao.bottom());
        balao.moveTo(ponta + QPointF(-10, -12));
        balao.lineTo(ponta);
        balao.lineTo(ponta + QPointF(10, -12));
        p.drawPath(balao.simplified());
        p.setPen(QColor(0x25, 0x31, 0x44));
        // The balloon's own words in the state's language, as the app's balloon reads them.
        const QString codigo = json::qs(_estado.value("idioma", Json("")));
        p.drawText(kBalao.adjusted(10, 4, -10, -16), Qt::AlignCenter | Qt::TextWordWrap,
                   alertas::textoDoBalaoDaSinapse(*tipoDoAlerta(tipo),
                                                  codigo.isEmpty() ? Idioma::codigo() : codigo));
    }
}

// Starts the write and returns without waiting. A failed write is logged and the request is lost,
// so the person has to click again.
void JanelaDoMascote::_pedir(const QString& pedido) {
    auto t = _arquivos->pedir(pedido);
    // The task is passed as a parameter, not captured: the coroutine keeps its parameters while
    // suspended, but the temporary lambda is gone by then.
    [[maybe_unused]] auto emCurso = [](QCoro::Task<> tarefa) -> QCoro::Task<> {
        try {
            co_await std::move(tarefa);
        } catch (...) {
            avisar(u"[sinapse-mascote] "_s);
        }
    }(std::move(t));
}

void JanelaDoMascote::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // Keeps where in the window it was grabbed. With the window at (1000, 600) and a press at
    // (1050, 700) the offset is (50, 100), so a move to (1080, 710) puts the window at (1030,
    // 610).
    _arrasto = e->globalPosition().toPoint() - window()->pos();
    _arrastou = false;
}

void JanelaDoMascote::mouseMoveEvent(QMouseEvent* e) {
    if (_arrasto && (e->buttons() & Qt::LeftButton)) {
        window()->move(e->globalPosition().toPoint() - *_arrasto);
        _arrastou = true;
    }
}

void JanelaDoMascote::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    const bool arrastou = _arrastou;
    _arrasto.reset();
    _arrastou = false;
    // Any movement with the button held makes this a drag: the position is saved, and the release
    // neither opens the alert nor pets.
    if (arrastou) return _guardarPosicao();
    if (comAlerta() && kBalao.contains(e->position().toPoint())) {
        // The text must match the pattern in `atender`; `comAlerta` has already checked that the
        // id is 64 lower-case hex digits.
        _pedir(u"alerta:"_s + json::qs(_estado["alerta"].value("id", Json(""))));
        return;
    }
    if (kCorpo.contains(e->position().toPoint())) {
        // Petting: shy, winking and laughing in turn, 3 s each.
        static constexpr std::array<HumorDaSinapse, 3> kCarinhos = {
            HumorDaSinapse::timido, HumorDaSinapse::piscando, HumorDaSinapse::rindo};
        _carinho = kCarinhos[size_t(_carinhos++ % 3)];
        _fimDoCarinho->iniciar(3000);
        update();
    }
}

void JanelaDoMascote::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers a press and a release before the double click, so opening also pets the mascot.
    if (e->button() == Qt::LeftButton && kCorpo.contains(e->position().toPoint())) _pedir(u"abrir"_s);
}

void JanelaDoMascote::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    const QAction* abrir = menu.addAction(idioma::t(u"Abrir"_s));
    const QAction* esconder = menu.addAction(idioma::t(u"Esconder"_s));
    const QAction* fechar = menu.addAction(idioma::t(u"Fechar"_s));
    // While the menu is open the whole window takes the pointer, so a click beside it closes
    // it instead of reaching the window below.
    _menuAberto = true;
    Q_EMIT regiaoMudou();
    QPointer<JanelaDoMascote> eu(this);
    const QAction* escolha = executarMenu ? executarMenu(menu, e->globalPos()) : menu.exec(e->globalPos());
    if (!eu) return;
    _menuAberto = false;
    Q_EMIT regiaoMudou();
    // A menu closed without a choice gives a null action, which equals none of the three, so
    // nothing is asked.
    if (escolha == abrir) _pedir(u"abrir"_s);
    if (escolha == esconder) _pedir(u"esconder"_s);
    if (escolha == fechar) _pedir(u"fechar"_s);
}

void JanelaDoMascote::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    _aposMover->iniciar(250);
}

void JanelaDoMascote::_guardarPosicao() {
    const QPoint p = window()->pos();
    // The position goes to a file of its own because the state file is the parent's to write; the
    // parent copies it over on a later beat.
    auto tarefa =
        ArquivoAtomico::gravarTexto(_arquivos->posicao(), json::texto(Json{{"x", p.x()}, {"y", p.y()}}));
    [[maybe_unused]] auto emCurso = [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            avisar(u"[sinapse-mascote] "_s);
        }
    }(std::move(tarefa));
}

namespace mascote_desktop {

// The first argument with the prefix decides. "--lumora-mascote=/a/b.json" gives "/a/b.json",
// while an empty path ends the search with no value even if a later argument has one.
std::optional<QString> caminhoDoMascote(const QStringList& argumentos) {
    static const QString prefixo = QStringLiteral("--lumora-mascote=");
    for (const QString& a : argumentos) {
        if (!a.startsWith(prefixo)) continue;
        const QString resto = a.mid(prefixo.size()).trimmed();
        if (resto.isEmpty()) return std::nullopt;
        return resto;
    }
    return std::nullopt;
}

QPoint posicaoInicial(const std::optional<Json>& posicao, QRect visivel) {
    const auto numero = [&posicao](const char* chave) -> std::optional<double> {
        if (!posicao) return std::nullopt;
        const Json* v = json::campo(*posicao, chave);
        if (!v || !v->is_number()) return std::nullopt;
        const double d = v->get<double>();
        // Each coordinate falls back on its own, so a stored x is still used when y is missing or
        // not a finite number.
        return std::isfinite(d) ? std::optional(d) : std::nullopt;
    };
    const int esquerda = visivel.left(), topo = visivel.top();
    // Computed from the width because `QRect::right()` is one less than the real edge.
    const int direita = visivel.left() + visivel.width(), base = visivel.top() + visivel.height();
    // The default leaves 12 px to the right and below. On a 1440 x 900 area at the origin it gives
    // (1260, 608), and a stored x of 5000 is brought back to 1440 - 168 = 1272.
    const double x = numero("x").value_or(direita - 180);
    const double y = numero("y").value_or(base - 292);
    const auto limitar = [](double v, int menor, int maior) {
        // On an area smaller than the mascot the upper limit would fall below the lower one, which
        // `std::clamp` does not allow; the `max` then puts it at the left or top edge.
        return int(std::lround(std::clamp(v, double(menor), double(std::max(menor, maior)))));
    };
    return {limitar(x, esquerda, direita - kLargura), limitar(y, topo, base - kAltura)};
}

namespace {

void passo(const QString& caminho, const QString& nome) {
    // The step log: whole-file writes beneath its folder, the last few kilobytes kept, every
    // failure ignored.
    try {
        const nucleo::Cerca cerca(pastaDe(caminho));
        const QString arquivo = QFileInfo(caminho).fileName() + u".log"_s;
        QByteArray log;
        try {
            // A log that cannot be read counts as empty, so this step still starts a new one.
            if (cerca.existe(arquivo)) log = cerca.ler(arquivo, ArquivosDoMascote::kTeto);
        } catch (...) {
        }
        log += (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + nome + u'\n').toUtf8();
        // Cut to half the reading ceiling, so the next step can read the whole file back and add
        // its line.
        if (log.size() > ArquivosDoMascote::kTeto / 2) log = log.right(ArquivosDoMascote::kTeto / 2);
        cerca.gravar(arquivo, log);
    } catch (...) {
    }
}

} // namespace

QCoro::Task<QWidget*> iniciarJanelaDoMascote(QString caminho, QWidget* janela,
                                             std::function<void()> aoMorrer) {
    // The view built below shares this object, which keeps the paths alive after this coroutine
    // ends.
    auto arquivos = std::make_shared<ArquivosDoMascote>(caminho);
    passo(caminho, u"inicio"_s);
    janela->setFixedSize(kLargura, kAltura);
    passo(caminho, u"janela"_s);

    QRect visivel(0, 0, 1440, 900);
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        visivel = tela->availableGeometry().isValid() ? tela->availableGeometry() : tela->geometry();
    passo(caminho, u"tela"_s);

    const Json estado = arquivos->ler().value_or(Json::object());
    std::optional<Json> posicao = ArquivosDoMascote::ler(arquivos->posicao());
    // The child's own position file is the newest source; the copy inside the state serves when
    // that file gives nothing.
    if (!posicao)
        if (const Json* p = json::campo(estado, "posicao"); p && p->is_object()) posicao = *p;
    // Moved before it is shown, so the window does not appear elsewhere and jump.
    janela->move(mascote_desktop::posicaoInicial(posicao, visivel));
    passo(caminho, u"posicao"_s);

    CanalDeMetodos& canal = CanalDeMetodos::de(u"lumora/sinapse_janela"_qs);
    // Named before the co_awaits (see core/base/gcc12.h).
    const QString transparencia = u"transparencia"_qs, mostrar = u"mostrarSemFoco"_qs,
                  regiao = u"regiaoEntrada"_qs;
    const Json nada = nullptr;
    co_await canal.invocar(transparencia, nada);
    passo(caminho, u"transparencia"_s);
    Idioma::aplicar(json::qs(estado.value("idioma", Json(""))));
    passo(caminho, u"idioma"_s);

    auto* vista = new JanelaDoMascote(arquivos, estado, std::move(aoMorrer), janela);
    vista->move(0, 0);
    janela->show();
    passo(caminho, u"vista"_s);
    co_await canal.invocar(mostrar, nada);
    passo(caminho, u"mostrar"_s);

    const Json primeira = vista->regiaoEmJson();
    co_await canal.invocar(regiao, primeira);
    // What was sent at start counts as sent: an unchanged region is never sent again.
    vista->marcarRegiaoEnviada(primeira);
    vista->enviarRegiao = [](Json r) {
        [[maybe_unused]] auto emCurso = [](Json r) -> QCoro::Task<> {
            try {
                const QString metodo = u"regiaoEntrada"_qs;
                co_await CanalDeMetodos::de(u"lumora/sinapse_janela"_qs).invocar(metodo, r);
            } catch (...) {
                avisar(u"[sinapse-mascote] "_s);
            }
        }(std::move(r));
    };
    co_return janela;
}

} // namespace mascote_desktop

// ---- The parent's controller.

std::optional<qint64> ReinicioDoMascote::aoSair(qint64 vivoMs) {
    // A long enough life clears the count, so only short lives in a row use up the attempts.
    if (vivoMs >= kSaudavelMs) _seguidas = 0;
    if (_seguidas >= kTentativas) return std::nullopt;
    // Shifts by the count before raising it: the waits are one, two, then four times
    // `kPrimeiroMs`, and so on until `kTentativas` restarts have been granted.
    return kPrimeiroMs << _seguidas++;
}

MascoteDesktop::MascoteDesktop(AnfitriaoDoMascote& anfitriao)
    : _anfitriao(anfitriao), _dono(std::make_unique<QObject>()),
      _esperaDoReinicio(std::make_unique<relogio::Temporizador>()) {
    // `_dono` is the context of the connections and the parent of the child processes, so both end
    // with it.
    QObject::connect(_esperaDoReinicio.get(), &relogio::Temporizador::disparou, _dono.get(),
                     [this] { [[maybe_unused]] auto emCurso = _reiniciar(); });
}

MascoteDesktop::~MascoteDesktop() = default;

bool MascoteDesktop::ligado() const {
    return _filho && _filho->rodando();
}

bool MascoteDesktop::reinicioPendente() const {
    return _esperaDoReinicio->ativo();
}

nucleo::Processo* MascoteDesktop::filho() const {
    return _filho.data();
}

QCoro::Task<> MascoteDesktop::_naFila(std::function<QCoro::Task<>()> passo) {
    co_await _cadeia.depois(std::move(passo));
}

QCoro::Task<bool> MascoteDesktop::ligar(bool ligado) {
    bool resultado = false;
    bool falhou = false;
    try {
        // The step writes into a local of this coroutine, which stays alive because the step is
        // awaited here.
        co_await _naFila(
            [this, ligado, &resultado]() -> QCoro::Task<> { resultado = co_await _ligar(ligado); });
    } catch (...) {
        avisar(kTagDoPai);
        // A `co_await` is not allowed inside a catch block, so the flag carries the failure out to
        // the second attempt. Callers get false instead of an exception and can drop the task.
        falhou = true;
    }
    if (!falhou) co_return resultado;
    // A failed start or stop: a stop is tried once more, its own failure ignored.
    try {
        co_await _desligar();
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<bool> MascoteDesktop::_ligar(bool ligado) {
    // The person's state decided: a restart still waiting is moot, and the count starts over.
    _desejado = ligado;
    _esperaDoReinicio->parar();
    _reinicio.zerar();
    if (!ligado) {
        co_await _desligar();
        co_return true;
    }
    // A running child is left as it is and counts as success. Without a state from `atualizar`
    // there is nothing to show, and the answer is false.
    if (this->ligado()) co_return true;
    if (!_ultimo) co_return false;
    co_await _iniciar();
    co_return true;
}

QCoro::Task<> MascoteDesktop::_iniciar() {
    const QString base = _anfitriao.pastaDoMascote();
    auto arquivos = std::make_shared<ArquivosDoMascote>(base + u"/sinapse-mascote.json"_s);
    _arquivos = arquivos;
    co_await arquivos->gravar(*_ultimo);
    // An empty request replaces one left from an earlier run, which could otherwise be served on
    // the first beat; `atender` matches it to no action.
    co_await arquivos->pedir(QString());
    // The child checks the heartbeat on its first tick and would give up on a missing or old one.
    co_await arquivos->bater();

    nucleo::Pedido pedido;
    pedido.programa = _anfitriao.programaDoMascote();
    pedido.argumentos = {u"--lumora-mascote="_s + arquivos->caminho()};
    pedido.saidasNulas = true;
    // A window on the person's desktop: the child needs the display (and the platform this
    // program was told to use), or the toolkit gives up before the child's first line.
    const QMap<QString, QString> daTela = nucleo::variaveisDaTela();
    for (auto i = daTela.cbegin(); i != daTela.cend(); ++i)
        pedido.ambiente.insert(i.key(), i.value());
    if (const QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM"); !plataforma.isEmpty())
        pedido.ambiente.insert(u"QT_QPA_PLATFORM"_s, plataforma);
    auto* filho = new nucleo::Processo(std::move(pedido), _dono.get());
    if (!co_await filho->iniciar()) {
        // The error text is taken before the process is deleted. `_filho` is not set yet, so a
        // failed start leaves nothing to clean up, and the exception reaches `ligar` or
        // `_reiniciar`, which log it.
        const QString erro = filho->erroDeInicio();
        delete filho;
        throw ErroDeEstado(u"o mascote não abriu: "_s + erro);
    }
    _filho = filho;
    const qint64 inicio = relogio::agoraMs();
    QObject::connect(filho, &nucleo::Processo::terminou, _dono.get(), [this, filho, inicio] {
        // A late signal from an earlier child must not clear the one running now.
        if (_filho != filho) return;
        // The child left by itself: forget it and stop the heartbeat.
        _filho = nullptr;
        _pulso.reset();
        // A stop under way still holds it; it lets it go when it ends.
        if (_parando == filho) return;
        filho->deleteLater();
        if (_desejado) _saiuSozinho(relogio::agoraMs() - inicio);
    });
    _pulso = std::make_unique<relogio::Temporizador>();
    _pulso->setRepetir(true);
    QObject::connect(_pulso.get(), &relogio::Temporizador::disparou, _dono.get(),
                     [this] { [[maybe_unused]] auto emCurso = _bater(); });
    _pulso->iniciar(kPulsoMs);
}

void MascoteDesktop::_saiuSozinho(qint64 vivoMs) {
    const std::optional<qint64> espera = _reinicio.aoSair(vivoMs);
    if (!espera) {
        // The count includes the exit that gets no restart: n restarts granted mean n + 1 exits.
        depuracao::escrever(kTagDoPai + u"o mascote saiu sozinho %1 vezes seguidas; fica fechado"_s.arg(
                                            ReinicioDoMascote::kTentativas + 1));
        return;
    }
    depuracao::escrever(kTagDoPai + u"o mascote saiu sozinho; volta em %1 ms"_s.arg(*espera));
    _esperaDoReinicio->iniciar(*espera);
}

QCoro::Task<> MascoteDesktop::_reiniciar() {
    bool falhou = false;
    try {
        // Goes through the chain so that it cannot overlap a start or stop already queued; the
        // conditions are checked when its turn comes.
        co_await _naFila([this]() -> QCoro::Task<> {
            // A stop or a start queued meanwhile decided already.
            if (!_desejado || ligado() || !_ultimo || _esperaDoReinicio->ativo()) co_return;
            co_await _iniciar();
        });
    } catch (...) {
        avisar(kTagDoPai);
        falhou = true;
    }
    // A start that failed counts as one more short life.
    if (falhou && _desejado && !ligado()) _saiuSozinho(0);
}

QCoro::Task<> MascoteDesktop::_desligar() {
    // The heartbeat ends first, so a child that misses the signal still finds its parent gone.
    _pulso.reset();
    QPointer<nucleo::Processo> filho = _filho;
    if (!filho) co_return;
    // Tells the `terminou` handler not to delete the process while `parar` is still suspended on
    // it; the deletion then falls to the end of this method.
    _parando = filho;
    // The termination signal, and after 2 s without an exit the kill: a child that ignores
    // the signal never outlives the stop.
    const nucleo::ResultadoDaParada r = co_await filho->parar(kParadaMs, kParadaMs + 1000);
    if (_parando == filho) _parando = nullptr;
    // `_filho` stays set on a failed stop whose child is still there, so `ligado` keeps telling
    // the truth and another stop can try again.
    if (!r.todosEncerrados) throw ErroDeEstado(u"o mascote não saiu: "_s + r.frase());
    if (_filho == filho) _filho = nullptr;
    if (filho) filho->deleteLater();
}

QCoro::Task<> MascoteDesktop::_bater() {
    // Holds on to this run's files, because a new start can replace `_arquivos` while the beat is
    // suspended.
    const std::shared_ptr<ArquivosDoMascote> arquivos = _arquivos;
    if (!arquivos) co_return;
    try {
        // Written outside the chain and before the check for a beat under way: a long queued step
        // would otherwise let the heartbeat age until the child took its parent for dead.
        co_await arquivos->bater();
    } catch (...) {
        avisar(kTagDoPai);
        co_return;
    }
    // A slow tick is skipped, never stacked.
    if (_batendo) co_return;
    _batendo = true;
    const auto fim = qScopeGuard([this] { _batendo = false; });
    try {
        // Shares the chain with `atualizar`, since both rewrite the state file and an older state
        // must not land on a newer one.
        co_await _naFila([this, arquivos]() -> QCoro::Task<> {
            if (_ultimo) co_await arquivos->sincronizarPosicao(*_ultimo);
        });
    } catch (...) {
        avisar(kTagDoPai);
    }
    try {
        // The id comes from the last state given to the mascot, so the actions below concern that
        // companion even if the app has another one chosen.
        const std::optional<QString> sinapse = _ultimo && json::campo(*_ultimo, "sinapseId")
                                                   ? std::optional(json::qs((*_ultimo)["sinapseId"]))
                                                   : std::nullopt;
        arquivos->atender({
            .abrir =
                [this, sinapse] {
                    _anfitriao.mostrarJanelaPrincipal();
                    if (sinapse) _anfitriao.abrirSinapseDoMascote(*sinapse);
                },
            .abrirAlerta =
                [this, sinapse](QString alertaId) {
                    if (!sinapse) return;
                    _anfitriao.mostrarJanelaPrincipal();
                    _anfitriao.abrirAlertaDoMascote(*sinapse, alertaId);
                },
            .esconder =
                [this, sinapse] {
                    // Hiding also changes where the companion lives, while closing only stops the
                    // process. The stop is started and not awaited.
                    _anfitriao.voltarParaConversaDoMascote(sinapse);
                    [[maybe_unused]] auto emCurso = ligar(false);
                },
            .fechar = [this] { [[maybe_unused]] auto emCurso = ligar(false); },
        });
    } catch (...) {
        avisar(kTagDoPai);
    }
}

Json MascoteDesktop::estadoPara(HumorDaSinapse humor, const Zerudad& sinapse, bool reduzirMovimento,
                                bool seguirMouse, const std::optional<AlertaDaSinapse>& a) {
    Json alerta = nullptr;
    // A paused companion shows no balloon even with a current alert; the null tells the child to
    // remove one already drawn.
    if (sinapse.estado != u"pausada" && a)
        alerta =
            Json{{"id", json::utf8(a->id())}, {"tipo", json::utf8(AlertaDaSinapse::nomeDoTipo(a->tipo))}};
    return Json{{"sinapseId", json::utf8(sinapse.id)},
                {"alerta", std::move(alerta)},
                {"nome", json::utf8(sinapse.nome)},
                {"aparencia", sinapse.aparencia.toJson()},
                {"humor", json::utf8(humor_da_sinapse::nome(humor))},
                {"seguirMouse", seguirMouse},
                {"reduzirMovimento", reduzirMovimento},
                {"idioma", json::utf8(Idioma::codigo())}};
}

QCoro::Task<> MascoteDesktop::atualizar(HumorDaSinapse humor, Zerudad sinapse, bool reduzirMovimento,
                                        bool seguirMouse, std::optional<AlertaDaSinapse> alerta) {
    Json novo = estadoPara(humor, sinapse, reduzirMovimento, seguirMouse, alerta);
    // Kept even when no child runs, since the next start writes this state first and is refused
    // without one.
    _ultimo = novo;
    try {
        co_await _naFila([this, novo]() -> QCoro::Task<> {
            // Checked when the step runs: a child stopped meanwhile needs no write, and one
            // started meanwhile gets this state too.
            if (ligado() && _arquivos) co_await _arquivos->gravar(novo);
        });
    } catch (...) {
        avisar(kTagDoPai);
    }
}

void MascoteDesktop::pararJa() {
    // Cleared before the child is killed, because the `terminou` handler schedules a restart while
    // this is true. Nothing here is queued or awaited, so the child is dealt with by the time the
    // call returns.
    _desejado = false;
    _pulso.reset();
    _esperaDoReinicio->parar();
    if (_filho) {
        _filho->pararJa();
        delete _filho.data();
    }
    _filho = nullptr;
}
