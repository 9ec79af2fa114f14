#pragma once

// The small card that tells where a medium the house service is making comes from and,
// while the job is active, its place in the server's queue and the time left.

#include <QFrame>
#include <optional>

class TransparenciaDaMidia : public QFrame {
    Q_OBJECT
public:
    TransparenciaDaMidia(bool ativa, std::optional<double> posicao, std::optional<double> estimativaS,
                         QWidget* pai = nullptr);

    // The queue line: "{n}º na fila", "Próximo da fila" or "Aguardando informação da fila",
    // followed by " · cerca de {s} s" when the estimate is known (translated).
    static QString linhaDaFila(std::optional<double> posicao, std::optional<double> estimativaS);
};
