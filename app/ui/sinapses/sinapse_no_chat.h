#pragma once

// A companion's panel beside its own conversation: the chat column unchanged, and, when the
// open conversation is a companion's and the window is at least 1000 px wide, a 1 px divider
// and the companion's panel in a 310 px column at the right. Narrower windows reach the panel
// through the header's "Detalhes da Zerudad" button instead (`comColuna` tells which).

#include "ui/sinapses/personalizar.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QHBoxLayout;
class QScrollArea;

namespace sinapse_page {

class PainelDaSinapse;

class SinapseNoChat : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLargura = 310;
    static constexpr double kJanelaMinima = 1000;
    // Whether a window this wide shows the companion's column (inclusive).
    static bool comColuna(double larguraDaJanela) { return larguraDaJanela >= kJanelaMinima; }

    // `conversaAberta` answers the id of the conversation shown now, none without one; the
    // host calls `atualizar` when it changes.
    SinapseNoChat(QWidget* colunaDoChat, std::function<std::optional<QString>()> conversaAberta,
                  ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);

    // Reads the open conversation, its companion and the window's width again.
    void atualizar();
    // Builds the column again (the theme changed).
    void reconstruir();
    // The companion whose panel is beside the chat, empty when none is.
    QString sinapseMostrada() const { return _mostrada; }
    PainelDaSinapse* painel() const;

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    std::function<std::optional<QString>()> _conversaAberta;
    ServicosDaPersonalizacao _servicos;
    QHBoxLayout* _linha = nullptr;
    QFrame* _divisor = nullptr;
    QPointer<QScrollArea> _lateral;
    QString _mostrada;
};

} // namespace sinapse_page
