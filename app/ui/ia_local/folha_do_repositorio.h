#pragma once

// The repository sheet: the GGUF files of a Hugging Face repository found by search, one row
// per download option with its size, its parts and a fit mark for this computer, and a
// "Baixar" that answers the chosen option as a catalogue entry. The popover shows it anchored
// under the search result, over a faint barrier that dismisses it on a click outside.

#include "ia_local/catalogo.h"

#include <QWidget>
#include <optional>

class IaLocal;

class FolhaDoRepositorio : public QWidget {
    Q_OBJECT
public:
    FolhaDoRepositorio(const RepositorioHf& repo, const IaLocal& ia, QWidget* pai = nullptr);

    // "6.4 GB · 3 partes · Roda lento": the option's size, its parts when two or more, its verdict.
    static QString subtitulo(const OpcaoDoRepositorio& opcao, const std::optional<QString>& rotuloDoVeredito);

Q_SIGNALS:
    void escolheu(const ModeloParaBaixar& modelo);
};

// The popover: the barrier over the whole window and the sheet's panel at `lugar`.
class PopoverDoRepositorio : public QWidget {
    Q_OBJECT
public:
    PopoverDoRepositorio(QWidget* janela, const QRect& lugar, const RepositorioHf& repo, const IaLocal& ia);

    const std::optional<ModeloParaBaixar>& escolhido() const { return _escolhido; }
    void dispensar();

Q_SIGNALS:
    void terminou();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    void _fechar();
    QWidget* _painel = nullptr;
    std::optional<ModeloParaBaixar> _escolhido;
    bool _fechado = false;
};
