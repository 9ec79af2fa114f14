#pragma once

// Whether a GGUF model runs on this computer at a context size, and how to say it: "Roda
// liso", "Roda lento" or "Não cabe", the memory it needs, the layers that go to the graphics
// card, a long and a short explanation and a hint that would improve a poor verdict. Pure
// functions of a model's size facts and a hardware profile: nothing here reads a file or
// runs a program, since screens evaluate every card and every context option on each rebuild.

#include "ia_local/perfil_do_computador.h"

#include <QString>
#include <optional>

struct EspecificacaoDoModelo {
    // Bytes of the model file, or of all its files.
    qint64 tamanho = 0;
    std::optional<double> parametrosB;
    std::optional<qint64> camadas;
    std::optional<qint64> kvBytesPorToken;
    // File name the quantisation is read from.
    QString arquivo;
    std::optional<qint64> contextoMaximo;

    // Billions of parameters: the given count, else worked out from the size and the
    // quantisation's bits per weight.
    double parametrosEstimados() const;
    qint64 camadasEstimadas() const;
    qint64 kvPorTokenEstimado() const;

    // The longest quantisation tag of the table that occurs in the name (earlier wins a tie).
    static std::optional<QString> quantizacaoDoNome(const QString& nome);
    // Bits per weight of a tag; 4.85 for an unknown one.
    static double bitsDaQuantizacao(const std::optional<QString>& tag);
};

// Better verdicts come first.
enum class Selo { liso, lento, naoCabe };

struct Veredito {
    Selo selo = Selo::naoCabe;
    // 999: every layer; 0: none.
    int camadasNaGpu = 0;
    qint64 camadas = 0;
    qint64 memoriaNecessaria = 0;
    qint64 kvBytes = 0;
    qint64 memoriaParaIa = 0;
    QString explicacao;
    QString sugestao;
    QString resumo;
    // "Roda liso", "Roda lento" or "Não cabe", translated.
    QString rotulo() const;
};

namespace cabimento {

inline constexpr int kTodasAsCamadas = 999;

Veredito avaliarCabimento(const EspecificacaoDoModelo& ficha, const PerfilDoComputador& perfil,
                          qint64 contexto, bool sugerir = true);
// The unified-memory budget an Apple Silicon Mac can give the AI.
qint64 orcamentoMetal(qint64 total);
// Memory the system keeps for itself on other computers.
qint64 reservaDoSistema(qint64 total);
// Bytes as GiB: one decimal below 10, none from 10 up.
QString gb(qint64 bytes);
// "NVIDIA GeForce RTX 4090" → "RTX 4090".
QString nomeCurtoDaPlaca(const QString& nome);

} // namespace cabimento
