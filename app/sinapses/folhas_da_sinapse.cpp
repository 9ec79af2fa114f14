/*
 * Maps a mood and a gaze to a frame on a sprite sheet, and loads or draws the sheets behind a
 * shared cache. The choice prefers the expression sheet and falls back to the base sheet, reading
 * columns and frame size from the same catalogue keys that the drawing uses. The first request for
 * a sheet stores a loading entry, hands the work to a worker and returns; the result comes back
 * through the event loop, fills the entry and emits the signal. The map and the counters have no
 * lock, so requests belong on the object's own thread.
 */
#include "sinapses/folhas_da_sinapse.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "sinapses/catalogo.h"
#include "sinapses/personagem_da_sinapse.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

using H = HumorDaSinapse;

// The frame names of one mood: the one sought on the expression sheet, and the one used on the
// base sheet when that is not available.
struct Quadros {
    const char16_t* expressao;
    // Null: the same as the expression.
    const char16_t* reserva;
};

// In the mood's order.
constexpr std::array<Quadros, 23> kQuadros{{
    {u"expressao_neutro", nullptr},
    {u"expressao_feliz", nullptr},
    {u"expressao_pensando_trabalhando", nullptr},
    {u"expressao_concentrado", nullptr},
    {u"expressao_comemorando", nullptr},
    {u"expressao_triste_erro", nullptr},
    {u"expressao_dormindo", nullptr},
    {u"expressao_acenando", nullptr},
    {u"expressao_confuso", nullptr},
    {u"acao_segurando_relogio", nullptr},
    {u"acao_digitando", nullptr},
    {u"acao_carregando_caixinha", nullptr},
    {u"extra_descansando", nullptr},
    {u"expressao_rindo", u"expressao_feliz"},
    {u"expressao_curioso", u"expressao_pensando_trabalhando"},
    {u"expressao_preocupado", u"expressao_triste_erro"},
    {u"expressao_alerta", u"expressao_surpreso"},
    {u"expressao_surpreso", nullptr},
    {u"expressao_timido", u"expressao_feliz"},
    {u"expressao_bravo", u"expressao_triste_erro"},
    {u"extra_piscando", nullptr},
    {u"expressao_acolhedor", u"expressao_feliz"},
    {u"expressao_bocejo", u"expressao_dormindo"},
}};

// The range is checked on the double because converting one that does not fit to int is undefined.
// So 6.9 gives 6, while 0.5 and 5000 give the default.
int inteiro(const Json& objeto, const char* chave, int padrao) {
    const Json* v = objeto.is_object() ? json::campo(objeto, chave) : nullptr;
    if (!v || !v->is_number()) return padrao;
    const double d = v->get<double>();
    // Fractions dropped; a count below 1 or absurdly large is the default.
    if (!std::isfinite(d) || d < 1 || d > 4096) return padrao;
    return int(d);
}

// The index of a name in a catalogue list, or -1. Items that are not strings are still counted, so
// the names after them keep their place in the list.
int posicao(const Json& objeto, const char* chave, const QString& nome) {
    const Json* lista = objeto.is_object() ? json::campo(objeto, chave) : nullptr;
    if (!lista || !lista->is_array()) return -1;
    int i = 0;
    for (const Json& item : *lista) {
        if (item.is_string() && json::qs(item) == nome) return i;
        ++i;
    }
    return -1;
}

// The result points into `catalogo`, so it is valid only while that object lives unchanged. The id
// is tested through value() first, because the const [] must not be used with a key that is
// absent.
const Json* mascote(const Json& catalogo, const QString& id) {
    const Json* lista = catalogo.is_object() ? json::campo(catalogo, "mascotes") : nullptr;
    if (!lista || !lista->is_array()) return nullptr;
    for (const Json& m : *lista)
        if (m.is_object() && m.value("id", Json()).is_string() && json::qs(m["id"]) == id) return &m;
    return nullptr;
}

// What a frame of the drawn character shows, by its name.
std::pair<HumorDaSinapse, QPointF> desenhoDoQuadro(const QString& nome) {
    // The prefix is six characters long. Names without it search for an empty string, which is not
    // among the directions, and so give -1.
    const int d = folhas::direcoes().indexOf(nome.startsWith(u"olhar_"_s) ? nome.mid(6) : QString());
    if (d >= 0) {
        // Each step in the list is 45 degrees: "SE" is index 1 and gives about (0.71, 0.71), down
        // and to the right since y points down.
        const double a = d * std::numbers::pi / 4;
        return {H::neutro, QPointF(std::cos(a), std::sin(a))};
    }
    // The row number is the mood's value, so the table's order must follow the enum. A name found
    // nowhere, the standing frame included, is drawn as neutral with no gaze.
    for (int i = 0; i < int(kQuadros.size()); ++i)
        if (nome == QStringView(kQuadros[i].expressao)) return {HumorDaSinapse(i), {}};
    return {H::neutro, {}};
}

struct Decodificada {
    QImage imagem;
    qint64 duracaoUs = 0;
};

// Works on its arguments alone, so it can run on a worker. The file comes first and the catalogue
// serves only when it cannot be opened; a file that opens but does not decode gives a null image
// and is not replaced by a drawing.
Decodificada decodificar(const QString& caminho, const std::optional<Json>& catalogo,
                         const QString& arquivo) {
    const qint64 inicio = relogio::agoraUs();
    Decodificada d;
    QFile f(caminho);
    if (f.open(QIODevice::ReadOnly)) {
        // The buffer reads from this array without owning it, so the array is declared first and
        // outlives both the buffer and the reader.
        QByteArray bytes = nucleo::lerDispositivo(f, folhas::kTetoDoArquivo, caminho);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader leitor(&buffer);
        // The first frame only: an animated file is read no further.
        d.imagem = leitor.read();
    } else if (catalogo) {
        // Not shipped: drawn from the character itself, frames and layout as the catalogue says.
        const Json& c = *catalogo;
        const Json* expressoes = c.is_object() ? json::campo(c, "expressoes") : nullptr;
        const Json vazio = Json::object();
        const Json* lista = c.is_object() ? json::campo(c, "mascotes") : nullptr;
        if (lista && lista->is_array())
            for (const Json& m : *lista) {
                if (!m.is_object() || !m.value("id", Json()).is_string()) continue;
                const QString id = json::qs(m["id"]);
                // The requested name is matched against both sheets of each mascot, since the
                // request carries no id. Should the two names be equal, the base sheet wins.
                const bool base = arquivo == folhas::arquivoDaBase(id);
                const bool daExpressao = !base && folhas::arquivoDaExpressao(c, id) == arquivo;
                if (!base && !daExpressao) continue;
                // Both sheets use the same keys, at the catalogue's top level for the base and
                // under "expressoes" for the other. This is a reference, so nothing is copied.
                const Json& fonte = base ? c : (expressoes ? *expressoes : vazio);
                QStringList quadros;
                if (const Json* q = json::campo(fonte, "quadros"); q && q->is_array())
                    for (const Json& nome : *q)
                        if (nome.is_string()) quadros << json::qs(nome);
                // With no frame names there is nothing to draw; the image stays null and the entry
                // ends as failed.
                if (quadros.isEmpty()) break;
                d.imagem = folhas::desenharFolha(
                    folhas::formaDoMascote(c, id), folhas::corDoMascote(c, id), quadros,
                    inteiro(fonte, "colunas", base ? folhas::kColunasDaBase : folhas::kColunasDaExpressao),
                    inteiro(fonte, "quadro", folhas::kLado));
                break;
            }
    }
    d.duracaoUs = relogio::agoraUs() - inicio;
    return d;
}

} // namespace

namespace folhas {

// The order is part of the arithmetic: index times 45 degrees is the angle, both when a gaze is
// turned into a name and when a gaze frame is drawn.
const QStringList& direcoes() {
    static const QStringList d{u"L"_s, u"SE"_s, u"S"_s, u"SO"_s, u"O"_s, u"NO"_s, u"N"_s, u"NE"_s};
    return d;
}

QString quadroDaExpressao(HumorDaSinapse humor) {
    return QString::fromUtf16(kQuadros[size_t(humor)].expressao);
}

// The neutral mood uses the standing frame and not its table row. Other moods use their
// substitute, as "expressao_rindo" uses "expressao_feliz", or their own expression when they have
// none.
QString quadroReserva(HumorDaSinapse humor) {
    if (humor == H::neutro) return quadroParado();
    const Quadros& q = kQuadros[size_t(humor)];
    return QString::fromUtf16(q.reserva ? q.reserva : q.expressao);
}

QString quadroParado() {
    return u"parado_S"_s;
}

std::optional<QString> direcaoDoOlhar(HumorDaSinapse humor, QPointF olhar) {
    if (humor != H::neutro || std::hypot(olhar.x(), olhar.y()) < kOlharMinimo) return std::nullopt;
    const double a = std::atan2(olhar.y(), olhar.x());
    // Adding half a sector centres each direction on its angle. Straight down, (0, 1), gives 2.5,
    // so index 2, "S"; straight up, (0, -1), gives -1.5, floored to -2.
    const int i = int(std::floor((a + std::numbers::pi / 8) / (std::numbers::pi / 4)));
    // The remainder of a negative number is negative in C++, so 8 is added before the second
    // remainder: -2 becomes 6, "N".
    return direcoes()[((i % 8) + 8) % 8];
}

// The prefix keeps equal frame numbers on the two sheets apart: "v2:3" and "v1:3" are different
// pictures.
QString Escolha::chave() const {
    return (daExpressao ? u"v2:"_s : u"v1:"_s) + QString::number(quadro);
}

Escolha escolher(const Json& catalogo, bool comExpressao, HumorDaSinapse humor, QPointF olhar) {
    const std::optional<QString> direcao = direcaoDoOlhar(humor, olhar);
    const QString desejado = direcao ? u"olhar_"_s + *direcao : quadroDaExpressao(humor);
    const Json* expressoes = catalogo.is_object() ? json::campo(catalogo, "expressoes") : nullptr;
    if (comExpressao && expressoes && expressoes->is_object()) {
        // A gaze or mood frame that the expression sheet does not list falls through to the base
        // sheet.
        const int n = posicao(*expressoes, "quadros", desejado);
        if (n >= 0)
            return {true, n, inteiro(*expressoes, "colunas", kColunasDaExpressao),
                    inteiro(*expressoes, "quadro", kLado)};
    }
    // The gaze is dropped here: a neutral figure gets the standing frame whatever its direction.
    // If the name is not listed, -1 becomes 0, the first frame.
    const int n = posicao(catalogo, "quadros", quadroReserva(humor));
    return {false, std::max(n, 0), inteiro(catalogo, "colunas", kColunasDaBase),
            inteiro(catalogo, "quadro", kLado)};
}

QString arquivoDaBase(const QString& id) {
    return id + u".webp"_s;
}

// Without a usable "arquivo" pattern there is no expression sheet. With the pattern "{id}-x.webp",
// the id "abc" gives "abc-x.webp".
std::optional<QString> arquivoDaExpressao(const Json& catalogo, const QString& id) {
    const Json* expressoes = catalogo.is_object() ? json::campo(catalogo, "expressoes") : nullptr;
    if (!expressoes || !expressoes->is_object()) return std::nullopt;
    const Json* arquivo = json::campo(*expressoes, "arquivo");
    if (!arquivo || !arquivo->is_string()) return std::nullopt;
    QString nome = json::qs(*arquivo);
    nome.replace(u"{id}"_s, id);
    return nome;
}

// The id stands in when the mascot is not in the catalogue or when its shape is absent, empty or
// not a string.
QString formaDoMascote(const Json& catalogo, const QString& id) {
    const Json* m = mascote(catalogo, id);
    const Json* forma = m ? json::campo(*m, "forma") : nullptr;
    return forma && forma->is_string() && !json::qs(*forma).isEmpty() ? json::qs(*forma) : id;
}

QString corDoMascote(const Json& catalogo, const QString& id) {
    const Json* m = mascote(catalogo, id);
    const Json* paleta = m ? json::campo(*m, "paleta") : nullptr;
    if (paleta && paleta->is_array() && !paleta->empty() && (*paleta)[0].is_string())
        return json::qs((*paleta)[0]);
    return u"#6574CF"_s;
}

QImage desenharFolha(const QString& forma, const QString& cor, const QStringList& quadros, int colunas,
                     int lado) {
    // Keeps the divisions and remainders below from dividing by zero.
    colunas = std::max(colunas, 1);
    // Rounds up: 23 frames in 8 columns give (23 + 7) / 8 = 3 rows, the last one partly empty.
    const int linhas = (int(quadros.size()) + colunas - 1) / colunas;
    QImage folha(colunas * lado, std::max(linhas, 1) * lado, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so unused cells and the space around each figure must
    // be cleared.
    folha.fill(Qt::transparent);
    QPainter p(&folha);
    p.setRenderHint(QPainter::Antialiasing);
    AparenciaDaSinapse aparencia;
    aparencia.tipo = u"personagem"_s;
    aparencia.cor = cor;
    for (int i = 0; i < quadros.size(); ++i) {
        const auto [humor, olhar] = desenhoDoQuadro(quadros[i]);
        // Translations add up, so each frame starts again from the saved origin. Frame 10 with 8
        // columns of 128 px lands at (256, 128).
        p.save();
        p.translate((i % colunas) * lado, (i / colunas) * lado);
        PersonagemDaSinapse{forma, aparencia::corDaAparencia(aparencia), humor, olhar}.paint(
            p, QSizeF(lado, lado));
        p.restore();
    }
    return folha;
}

} // namespace folhas

FolhasDaSinapse::FolhasDaSinapse() {
    catalogo = [] { return CatalogoDasSinapses::atual(); };
}

FolhasDaSinapse& FolhasDaSinapse::compartilhadas() {
    static FolhasDaSinapse unica;
    return unica;
}

void FolhasDaSinapse::zerarContagem() {
    _acertos = 0;
    _decodificacoes = 0;
}

// A free coroutine: its parameters live in its own frame (a capturing lambda's would not).
QCoro::Task<> FolhasDaSinapse::_decodificar(QPointer<FolhasDaSinapse> eu, QString caminho,
                                            std::optional<Json> cat, QString arquivo) {
    Decodificada d;
    bool falhou = false;
    try {
        // The worker gets copies and never touches the cache object. An exception, such as one for
        // a file above the ceiling, becomes a failed entry.
        d = co_await nucleo::executar(
            [caminho, cat, arquivo](nucleo::Andamento&) { return decodificar(caminho, cat, arquivo); });
    } catch (...) {
        falhou = true;
    }
    // The cache may have been destroyed while the worker ran.
    if (!eu) co_return;
    // A decoding done before it was awaited would end inside the request that started it, with
    // its asker half made: the end is told on a later turn of the event loop, always.
    QMetaObject::invokeMethod(
        eu.data(),
        [eu, arquivo, falhou, d = std::move(d)]() mutable {
            if (!eu) return;
            // Looked up again by name, because inserts made in the meantime can move the hash's
            // contents and invalidate earlier references.
            auto e = eu->_entradas.find(arquivo);
            if (e == eu->_entradas.end()) return;
            const bool semImagem = falhou || d.imagem.isNull();
            e->estado = semImagem ? Estado::falhou : Estado::pronta;
            e->imagem = semImagem ? QImage() : std::move(d.imagem);
            e->duracaoUs = d.duracaoUs;
            Q_EMIT eu->terminou(arquivo);
        },
        Qt::QueuedConnection);
}

std::optional<FolhasDaSinapse::Entrada> FolhasDaSinapse::entrada(const QString& arquivo) const {
    auto e = _entradas.constFind(arquivo);
    if (e == _entradas.constEnd()) return std::nullopt;
    return *e;
}

FolhasDaSinapse::Entrada FolhasDaSinapse::pedir(const QString& arquivo) {
    // A failed or still loading entry is also a hit, so a failure is not tried again.
    auto existente = _entradas.constFind(arquivo);
    if (existente != _entradas.constEnd()) {
        ++_acertos;
        return *existente;
    }
    // A look's id comes from the account: a name that would leave the sheets' folder (or
    // enter another) is refused unread.
    static const QRegularExpression kNome(QStringLiteral("\\A[A-Za-z0-9_-][A-Za-z0-9_.-]{0,120}\\z"));
    // The pattern allows up to 121 characters, no slash and no leading dot; ".." is tested apart
    // because single dots are allowed. A refusal is cached but emits no signal, so the caller must
    // look at the returned state.
    if (!kNome.match(arquivo).hasMatch() || arquivo.contains(u".."_s)) {
        Entrada recusada;
        recusada.estado = Estado::falhou;
        _entradas.insert(arquivo, recusada);
        return recusada;
    }
    ++_decodificacoes;
    // Stored before the work starts: every figure asking meanwhile shares this one.
    _entradas.insert(arquivo, Entrada{});
    // Plain concatenation: the folder must end with its slash.
    const QString caminho = pasta + arquivo;
    // The catalogue is fetched here, on the caller's thread, and the worker receives its own copy.
    const std::optional<Json> cat = catalogo ? catalogo() : std::nullopt;
    assincrono::soltar(_decodificar(this, caminho, cat, arquivo), u"[sinapses] folha: "_s);
    // Still loading at this point, even if the work ended at once, since the result is delivered
    // on a later turn.
    return _entradas.value(arquivo);
}
