/*
 * Frees OpenSSL objects when their owner goes away: overloads of one deleter pick the matching
 * OpenSSL call by pointer type.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

// OpenSSL objects owned by unique_ptr.
struct EUDeleter
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    // The stack owns its certificates: they are freed with it, so a borrowed element must not
    // outlive the chain.
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, EUDeleter>;
