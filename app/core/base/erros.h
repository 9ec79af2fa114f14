#pragma once

// Small error classes shared by the services. Their printed form is what logs and
// screens show ("Bad state: …").

#include <QString>
#include <stdexcept>

// An operation called in a state that does not allow it.
class ErroDeEstado : public std::runtime_error {
public:
    explicit ErroDeEstado(const QString& mensagem)
        : std::runtime_error("Bad state: " + mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

// An argument a caller should never have passed ("Invalid argument(s): …").
class ErroDeArgumento : public std::invalid_argument {
public:
    explicit ErroDeArgumento(const QString& mensagem)
        : std::invalid_argument("Invalid argument(s): " + mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

// An operation this code does not offer ("Unsupported operation: …").
class ErroNaoSuportado : public std::logic_error {
public:
    explicit ErroNaoSuportado(const QString& mensagem)
        : std::logic_error("Unsupported operation: " + mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

// A tool call refused because the answer it belongs to was stopped or closed its tools
// (or its permission scope now belongs to another account).
class EdicaoEncerrada : public std::runtime_error {
public:
    EdicaoEncerrada() : std::runtime_error("edicao_encerrada") {}
};

// A step that did not finish within its time ("TimeoutException: …"); `mensagem()` is the
// short code callers recognise ("reference_timeout", …).
class ErroDePrazo : public std::runtime_error {
public:
    explicit ErroDePrazo(const QString& mensagem)
        : std::runtime_error("TimeoutException: " + mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};
