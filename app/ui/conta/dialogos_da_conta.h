#pragma once

// Pieces the account screens share: the body of a small dialog panel, the yes/no and
// information panels, and the consent row of the sign-up forms (a check box before "Li e
// aceito os Termos de Uso e a Política de Privacidade.", the two names being links).

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace dialogos_da_conta {

// A panel body named `nome`: the title, then the caller's rows; `botoes` is the row of
// buttons at the end (right-aligned, the caller adds them).
QWidget* corpo(const QString& nome, const QString& titulo, QVBoxLayout** linhas, QHBoxLayout** botoes);

// A dialog panel with `texto` and the buttons `nao` (false) and `sim` (true); dismissing
// it counts as false.
QCoro::Task<bool> confirmar(QWidget* contexto, QString nome, QString titulo, QString texto, QString nao,
                            QString sim, bool perigo);
// Check boxes read as an empty box when off and a filled one when on, in both themes.
void estilizarCaixa(QCheckBox* caixa);
// A text field of a dialog panel, outlined: the panel's own colour is the field's.
void estilizarCampo(QLineEdit* campo);

// A dialog panel with `texto` and one button.
QCoro::Task<> informar(QWidget* contexto, QString nome, QString titulo, QString texto, QString botao);

} // namespace dialogos_da_conta

// The consent row. A click on the text outside the links, or on the box, flips it; a
// link reports its (translated) label and address.
class LinhaDeTermos : public QWidget {
    Q_OBJECT
public:
    explicit LinhaDeTermos(QWidget* pai = nullptr);

    bool aceito() const;
    void definirAceito(bool aceito);
    QCheckBox* caixa() const { return _caixa; }
    QLabel* texto() const { return _texto; }

Q_SIGNALS:
    void mudou(bool aceito);
    void linkTocado(const QString& titulo, const QString& endereco);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QCheckBox* _caixa;
    QLabel* _texto;
    bool _sobreLink = false;
};
