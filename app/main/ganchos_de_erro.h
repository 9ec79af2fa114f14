#pragma once

// The process-wide error hooks: an exception that escapes an event handler, and one that
// nothing caught at all, are written to the local log with their stack before the
// default treatment goes on.

#include <QApplication>

// The application object of every mode: it catches what an event handler throws.
class AplicacaoLumora : public QApplication {
    Q_OBJECT
public:
    AplicacaoLumora(int& argc, char** argv);
    bool notify(QObject* alvo, QEvent* evento) override;
};

namespace ganchos_de_erro {

// Installs the hook for errors nothing caught (once).
void instalar();
// The current stack as text.
QString pilha();
// What the toolkit hook does with an error (also used by tests).
void registrarErroDoToolkitParaTeste(const QString& erro, const QString& pilha);

} // namespace ganchos_de_erro
