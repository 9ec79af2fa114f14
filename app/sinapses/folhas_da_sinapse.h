#pragma once

// The mascots' sprite sheets: which frame a figure shows for a mood and a gaze, and the one
// decoding of each sheet the whole process shares.
//
// A sheet holds square frames row by row (frame n in column n mod columns, row n / columns).
// A character has a base sheet "<id>.webp" (frames named in the catalogue's "quadros", 8
// columns and 128 px unless it says "colunas"/"quadro") and may have an expression sheet (the
// "arquivo" pattern of its "expressoes", "{id}" standing for the id; 6 columns by default).
// A sheet the program does not ship is drawn once from the character's own vector drawing
// (its catalogue "forma" and first "paleta" colour), with the same frames and layout.
// Decoding runs off the interface thread; its result, a failure included, stays for the
// life of the process, and every figure asking for the same path shares it.

#include "core/base/json.h"
#include "sinapses/vigia_do_humor.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace folhas {

inline constexpr int kColunasDaBase = 8;
inline constexpr int kColunasDaExpressao = 6;
inline constexpr int kLado = 128;
// A gaze shorter than this shows the mood's expression.
inline constexpr double kOlharMinimo = 0.18;
// No sheet of ours comes near it: a larger file is refused, not read.
inline constexpr qint64 kTetoDoArquivo = 16 << 20;

// "L", "SE", "S", "SO", "O", "NO", "N", "NE": clockwise from the right, y pointing down.
const QStringList& direcoes();
QString quadroDaExpressao(HumorDaSinapse humor);
// The frame looked up on the base sheet when the expression sheet lacks the mood's.
QString quadroReserva(HumorDaSinapse humor);
// The standing frame of the neutral mood.
QString quadroParado();
// The direction a neutral figure gazes (none in any other mood or for a short gaze).
std::optional<QString> direcaoDoOlhar(HumorDaSinapse humor, QPointF olhar);

struct Escolha {
    bool daExpressao = false;
    int quadro = 0;
    int colunas = kColunasDaBase;
    int lado = kLado;
    // "v2:<n>" on the expression sheet, "v1:<n>" on the base one: a new key fades in.
    QString chave() const;
    bool operator==(const Escolha&) const = default;
};
// The frame for a mood and a gaze (already normalised), given the catalogue and whether the
// expression sheet loaded.
Escolha escolher(const Json& catalogo, bool comExpressao, HumorDaSinapse humor, QPointF olhar);

// The sheets' file names under the assets folder.
QString arquivoDaBase(const QString& id);
std::optional<QString> arquivoDaExpressao(const Json& catalogo, const QString& id);

// The drawn shape and colour of a catalogue mascot (its id and #6574CF when it names none).
QString formaDoMascote(const Json& catalogo, const QString& id);
QString corDoMascote(const Json& catalogo, const QString& id);

// The sheet of `quadros` frames drawn from the vector character: each frame by its name (the
// standing frame, a gaze frame or a mood's expression), `colunas` to a row, `lado` px square.
QImage desenharFolha(const QString& forma, const QString& cor, const QStringList& quadros, int colunas,
                     int lado);

} // namespace folhas

class FolhasDaSinapse : public QObject {
    Q_OBJECT
public:
    enum class Estado { carregando, pronta, falhou };
    struct Entrada {
        Estado estado = Estado::carregando;
        QImage imagem;
        // How long its decoding (or drawing) took on its worker.
        qint64 duracaoUs = 0;
    };

    // The process's one cache: every figure shares it. A test or a measure of the cache alone
    // makes its own and hands it to the figures it draws.
    static FolhasDaSinapse& compartilhadas();
    FolhasDaSinapse();

    // Where the sheets are read from.
    QString pasta = QStringLiteral(":/assets/sinapses/");
    // The catalogue the figures read; none until it is loaded.
    std::function<std::optional<Json>()> catalogo;

    // The entry of `arquivo` (a name under `pasta`), its decoding started by the first ask.
    Entrada pedir(const QString& arquivo);
    // The entry as it stands, without asking (none when never asked).
    std::optional<Entrada> entrada(const QString& arquivo) const;
    // Asks answered from the cache, and decodings started.
    int acertos() const { return _acertos; }
    int decodificacoes() const { return _decodificacoes; }
    void zerarContagem();

Q_SIGNALS:
    // The entry of `arquivo` is no longer loading.
    void terminou(const QString& arquivo);

private:
    static QCoro::Task<> _decodificar(QPointer<FolhasDaSinapse> eu, QString caminho,
                                      std::optional<Json> catalogo, QString arquivo);
    QHash<QString, Entrada> _entradas;
    int _acertos = 0;
    int _decodificacoes = 0;
};
