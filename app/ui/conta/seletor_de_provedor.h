#pragma once

// The provider picker: the built-in presets by group, and a search for model servers
// already running on this computer. It closes with the chosen preset, or with none
// when dismissed.

#include "core/registros/presets.h"
#include "ui/base/servicos_da_interface.h"

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;

// One preset of the picker: the group's icon (a green check once a search found it),
// the name, the description on one line and a chevron.
class LinhaDePreset : public QAbstractButton {
    Q_OBJECT
public:
    LinhaDePreset(const Preset& preset, const QString& icone, QWidget* pai = nullptr);

    const Preset& preset() const { return _preset; }
    bool marcada() const { return _marcada; }
    void setMarcada(bool marcada);
    // The translated description as drawn (before eliding); empty when the preset has none.
    const QString& descricao() const { return _descricao; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    const Preset& _preset;
    QString _icone;
    QString _descricao;
    bool _marcada = false;
    bool _sobre = false;
};

class SeletorDeProvedor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLargura = 560;
    static constexpr int kAltura = 680;

    // `avisos`: the theme's changes, on which its state is shown again.
    explicit SeletorDeProvedor(QWidget* pai = nullptr, tema::Avisos& avisos = servicos_ui::avisos());
    ~SeletorDeProvedor() override;

    // The preset it closed with; none while open or when dismissed.
    const Preset* escolhido() const { return _escolhido; }
    bool procurando() const { return _procurando; }
    const QSet<QString>& encontrados() const { return _encontrados; }
    const QString& mensagem() const { return _mensagem; }
    const QList<LinhaDePreset*>& linhas() const { return _linhas; }
    QPushButton* botaoProcurar() const { return _procurar; }

    // The search button's action: looks for servers on this computer, detached.
    void procurar();
    // The same search, awaitable; ends at once when one is already running.
    QCoro::Task<> buscar();
    void done(int resultado) override;

Q_SIGNALS:
    // Once, when the picker closes (or is destroyed unclosed): the chosen preset or none.
    void fechou(const Preset* escolhido);

private:
    void _escolher(const Preset* preset);
    void _mostrarEstado();
    void _girar(qreal angulo);

    const Preset* _escolhido = nullptr;
    bool _procurando = false;
    bool _fechado = false;
    QSet<QString> _encontrados;
    QString _mensagem;

    QPushButton* _procurar = nullptr;
    QLabel* _linhaDaMensagem = nullptr;
    QScrollArea* _rolagem = nullptr;
    QVariantAnimation* _giro = nullptr;
    QList<LinhaDePreset*> _linhas;
};
