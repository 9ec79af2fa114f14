#pragma once

// The local preview server: the files of one root folder served on 127.0.0.1 under a
// secret path prefix, one server per root, started on first use and reused. A file is served only while,
// links resolved, it stays inside its root.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>
#include <stdexcept>

// A preview that cannot be served; `codigo` names why.
class FalhaServidorPrevia : public std::runtime_error {
public:
    explicit FalhaServidorPrevia(const QString& codigo)
        : std::runtime_error(codigo.toStdString()), codigo(codigo) {}
    const QString codigo;
};

class ServidorPrevia {
public:
    static ServidorPrevia& instance();
    static void reiniciarParaTeste();
    ~ServidorPrevia();

    struct Aberta {
        QUrl url;
    };
    // The file's loopback address on the server of `raiz`. Throws FalhaServidorPrevia.
    QCoro::Task<Aberta> abrir(QString arquivo, QString raiz);

private:
    ServidorPrevia() = default;
    struct Servidor;
    QHash<QString, std::shared_ptr<Servidor>> _servidores;
};

namespace servidor_previa {
// The sentence for a failure's code.
QString mensagemFalhaServidorPrevia(const FalhaServidorPrevia& falha);
} // namespace servidor_previa
